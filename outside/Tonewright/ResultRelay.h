// The converters' output as the build tool shows it: each result document becomes one progress
// line "Information: (i/n) <resource> -> <output> (format code <code>)", the converters' own lines keep
// their "Information:", "Warning:" and "Error:" markers (others become "Debug: resforge: ..."),
// and control characters are shown as \xNN.
//
// A result with format 0, or one whose converter said an "Error:" line naming the resource's file
// while converting it, is a failed resource: it is one error, as the tool's summary counts it, so
// the error lines its converter said while converting it become one line (the reason first; the
// tool adds one when the converter named none), and its progress line says "(i/n) <resource> ->
// not converted", so no reader takes it for a converted one.
//
// Several converters take resources from one queue, so results come in any order: what a converter
// prints while it converts a resource is held with that resource's result until every resource
// queued before it has been shown, and the whole goes out in resource order, as one converter
// prints it.
//
// Two hooks follow the results as they come, before they are shown: `arrived` hears of each
// result of a queued resource at once (a build records what is done, however long it is held);
// `held` gets the progress line of a converted result that waits for an earlier resource, and ""
// for it once shown (a stopped build can still say it).
//
//   C_ResultRelay relay(print, queued, converters);
//   relay.SetHooks({.arrived = ..., .held = ...});
//   runner.RelayFrom([&](size_t c, const std::string& group) { relay.Take(c, group); });
//   relay.Finish();
#pragma once

#include <json/json.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class C_ResultRelay {
public:
    using Printer = std::function<void(const std::string&)>;

    // `queued`: resource index -> resource file, in the order the resources were queued; it must
    // outlive the relay. `converters`: how many converters print. `stepsBefore`: progress steps
    // the build made before its first conversion (a rebuild's clean-up), counted in every pair.
    C_ResultRelay(const Printer& print, const std::map<Json::UInt, std::string>& queued, size_t converters,
                  size_t stepsBefore = 0);

    struct S_Hooks {
        // A queued resource's result came: its index, its output and whether it failed.
        std::function<void(Json::UInt, const std::string&, bool)> arrived;
        // A converted result waits for an earlier resource: its index and its progress line; the
        // same index and "" once it is shown.
        std::function<void(Json::UInt, const std::string&)> held;
    };
    void SetHooks(S_Hooks hooks) { m_hooks = std::move(hooks); }

    // One group of a converter's output: a line, or a whole "Result:" document.
    void Take(size_t converter, const std::string& group);
    // The converters have ended: the results still held (behind a resource that brought none) in
    // resource order, then each converter's lines that came after its last result.
    void Finish();

    // Resource index -> output file of every resource converted.
    const std::map<Json::UInt, std::string>& Converted() const { return m_converted; }
    // Resource index -> output file of every resource whose result says it failed.
    const std::map<Json::UInt, std::string>& Failed() const { return m_failed; }

private:
    // A converted resource: the lines its converter printed for it, and its result.
    struct S_Done {
        std::vector<std::string> lines;
        std::string output;
        int format = 0;
        bool failed = false;
        bool said = false;  // an error line of the converter names the resource
    };

    void Hold(size_t converter, const std::string& line);
    void TakeResult(size_t converter, const std::string& text);
    void TakeOne(size_t converter, const Json::Value& result);
    void Show(Json::UInt index, const S_Done& done);
    // "Information: (<i>/<n>) <resource> -> <output> (format code <format>)", or "... -> not
    // converted" when `failed`: the progress line, counting `done` more (buildoutput/BuildLines.h).
    std::string ProgressLine(Json::UInt index, size_t done, const std::string& output, int format, bool failed) const;

    const Printer& m_print;
    const std::map<Json::UInt, std::string>& m_queued;
    std::map<Json::UInt, std::string>::const_iterator m_next;  // the first resource not shown yet
    std::vector<std::vector<std::string>> m_held;              // each converter's lines since its last result
    std::vector<bool> m_started;                               // each converter: a result came
    std::set<std::string> m_before;                            // lines printed before a first result
    std::map<Json::UInt, S_Done> m_done;                       // results waiting for an earlier resource
    std::map<Json::UInt, std::string> m_converted;
    std::map<Json::UInt, std::string> m_failed;
    size_t m_stepsBefore;
    S_Hooks m_hooks;
};
