#include "ResultRelay.h"

#include "buildoutput/BuildLines.h"
#include "common/JsonText.h"
#include "common/TextFunctions.h"
#include "jobformats/FormatTable.h"

#include <sstream>
#include <utility>

namespace {

const char* const kMarkers[] = {"Information:", "Warning:", "Error:"};
constexpr char kErrorMarker[] = "Error:";

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string Escaped(const std::string& text) { return EscapeControlCharacters(text); }

bool HasMarkerAtStart(const std::string& line) {
    for (const char* marker : kMarkers) {
        if (line.rfind(marker, 0) == 0) return true;
    }
    return false;
}

}  // namespace

C_ResultRelay::C_ResultRelay(const Printer& print, const std::map<Json::UInt, std::string>& queued, size_t converters,
                             size_t stepsBefore)
    : m_print(print),
      m_queued(queued),
      m_next(m_queued.begin()),
      m_held(converters),
      m_started(converters),
      m_stepsBefore(stepsBefore) {}

void C_ResultRelay::Take(size_t converter, const std::string& group) {
    if (group.rfind("Result:", 0) == 0) {
        TakeResult(converter, group.substr(7));
        return;
    }
    std::string line = group;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) return;
    Hold(converter, HasMarkerAtStart(line) ? Escaped(line) : "Debug: resforge: " + Escaped(line));
}

void C_ResultRelay::Finish() {
    for (auto& [index, block] : m_done) Show(index, block);
    m_done.clear();
    m_next = m_queued.end();
    for (std::vector<std::string>& lines : m_held) {
        for (const std::string& line : lines) m_print(line);
        lines.clear();
    }
}

void C_ResultRelay::Hold(size_t converter, const std::string& line) {
    if (converter >= m_held.size()) {
        m_print(line);
        return;
    }
    // Before its first result a converter may repeat what another said of the job's settings.
    if (!m_started[converter] && !m_before.insert(line).second) return;
    m_held[converter].push_back(line);
}

void C_ResultRelay::TakeResult(size_t converter, const std::string& text) {
    Json::Value root;
    const bool parsed = ParseJsonText(text, &root, nullptr) == E_JsonParse::Parsed;
    if (!parsed || !(root.isObject() || root.isArray())) {
        Hold(converter, "Warning: resforge printed a result that is not a JSON document: " + Escaped(text));
        return;
    }
    if (root.isObject()) TakeOne(converter, root);
    else
        for (const Json::Value& one : root) TakeOne(converter, one);
}

void C_ResultRelay::TakeOne(size_t converter, const Json::Value& result) {
    // The converter reports a resource's user events in a document of their own before its
    // result; they change nothing of what was built.
    if (result.isObject() && result["Evts"].isArray() && !result.isMember("OpF")) return;
    if (!result.isObject() || !result["ResIdx"].isUInt() || !result["OpF"].isString()) {
        Hold(converter, "Warning: resforge printed an incomplete result: " + Escaped(WriteJsonText(result, false)));
        return;
    }
    const Json::UInt index = result["ResIdx"].asUInt();
    S_Done done;
    if (converter < m_held.size()) {
        done.lines.swap(m_held[converter]);
        m_started[converter] = true;
    }
    done.output = result["OpF"].asString();
    done.format = result["Fmt"].asInt();
    // The melody road keeps its format code when it fails, so its error line tells the failure.
    const auto source = m_queued.find(index);
    if (source != m_queued.end()) {
        const std::string name = Escaped(ResourceFileName(source->second));
        for (const std::string& line : done.lines)
            done.said = done.said || (line.rfind(kErrorMarker, 0) == 0 && line.find(name) != std::string::npos);
    }
    // A result that names no output is no conversion, whatever format it gives.
    done.failed = done.format == 0 || done.said || done.output.empty();
    if (m_hooks.arrived && source != m_queued.end() && !m_converted.count(index) && !m_failed.count(index) &&
        !m_done.count(index))
        m_hooks.arrived(index, done.output, done.failed);
    // A resource that was not queued, or one shown already, has no place to wait for.
    const bool waits =
        m_next != m_queued.end() && index >= m_next->first && m_queued.count(index) && !m_done.count(index);
    if (!waits) {
        Show(index, done);
        return;
    }
    if (m_hooks.held && !done.failed)
        m_hooks.held(index, ProgressLine(index, m_done.size() + 1, done.output, done.format, false));
    m_done.emplace(index, std::move(done));
    while (m_next != m_queued.end()) {
        const auto ready = m_done.find(m_next->first);
        if (ready == m_done.end()) break;
        Show(ready->first, ready->second);
        m_done.erase(ready);
        ++m_next;
    }
}

std::string C_ResultRelay::ProgressLine(Json::UInt index, size_t done, const std::string& output, int format,
                                        bool failed) const {
    const auto source = m_queued.find(index);
    const size_t step = m_stepsBefore + m_converted.size() + m_failed.size() + done;
    const size_t steps = m_stepsBefore + m_queued.size();
    const std::string file = Escaped(source == m_queued.end() ? "?" : source->second);
    // The format code is the converter's code of what it wrote (5 for a P16 row's 30 or 40), not
    // the row's job format.
    return "Information: " + (failed ? buildoutput::ProgressFailedText(step, steps, file)
                                     : buildoutput::ProgressText(step, steps, file, Escaped(output), format));
}

void C_ResultRelay::Show(Json::UInt index, const S_Done& done) {
    const auto source = m_queued.find(index);
    const std::string resource = Escaped(source == m_queued.end() ? "?" : source->second);
    // A failed resource is one error, as the summary counts it: the error lines its converter said
    // while converting it (its failure line, the reason after it, what went wrong on the way) are
    // said as one line where the first stood, the latest first, so the reason leads. A failure no
    // error line named is one whose result came back without a format: the tool says so first.
    std::string merged;
    if (done.failed && !done.said)
        merged = resource + ": not converted: the converter wrote " +
                 (done.format == 0 ? "no format" : "no output file") + " for it";
    const auto isError = [&](const std::string& line) { return done.failed && line.rfind(kErrorMarker, 0) == 0; };
    for (auto line = done.lines.rbegin(); line != done.lines.rend(); ++line) {
        if (!isError(*line)) continue;
        const std::string text = Trimmed(line->substr(sizeof kErrorMarker - 1));
        merged += merged.empty() ? text : "; " + text;
    }
    bool mergedShown = false;
    for (const std::string& line : done.lines) {
        if (!isError(line)) m_print(line);
        else if (!std::exchange(mergedShown, true)) m_print(kErrorMarker + (" " + merged));
    }
    if (done.failed && !mergedShown) m_print(kErrorMarker + (" " + merged));
    (done.failed ? m_failed : m_converted)[index] = done.output;
    if (m_hooks.held && !done.failed) m_hooks.held(index, "");
    m_print(ProgressLine(index, 0, done.output, done.format, done.failed));
}
