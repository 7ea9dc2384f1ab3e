// Recording doubles of the plug-in's outside (the host's panes, message boxes, an application
// object for the reader's events) and the builders several wave-table tests share.
#pragma once

#include "plugins/wavetable/ChangeDetection.h"
#include "plugins/wavetable/HostLog.h"
#include "plugins/wavetable/PropertyTemplate.h"
#include "plugins/wavetable/ToolProjectImport.h"
#include "plugins/wavetable/TreePageReports.h"
#include "plugins/wavetable/WaveTableDb.h"

#include "QStringPrinter.h"

#include <QCoreApplication>

#include <QString>

#include <ostream>
#include <string>
#include <vector>

namespace wavetable_test {

// One call to Send, kept as given.
struct SentLine {
    uint32_t message;
    QString text;
    int32_t level;
};

class RecordingSink : public wavetable::HostLogSink {
public:
    void Send(uint32_t message, const QString& text, int32_t level) override {
        // Lines are kept in call order, so a test can check order as well as content.
        lines.push_back({message, text, level});
    }
    std::vector<SentLine> lines;
};

// The tree's reports to the page as text: "sample 1", "instrument page 7", "drum list 0 forced".
inline std::string SampleReport(int32_t position) { return "sample " + std::to_string(position); }
inline std::string PaneReport(wavetable::PaneKind pane, int32_t index, bool forced) {
    // The names are indexed by PaneKind. PaneReport(drum list, 0, true) gives "drum list 0
    // forced".
    static const char* const kNames[] = {"no pane",   "instrument page", "drum page",  "instrument list",
                                         "drum list", "folders",         "global page"};
    // A value outside kPaneNone to kPaneGlobalPage prints "pane ?" instead of indexing kNames.
    const bool known = pane >= wavetable::kPaneNone && pane <= wavetable::kPaneGlobalPage;
    return std::string(known ? kNames[pane] : "pane ?") + ' ' + std::to_string(index) + (forced ? " forced" : "");
}

class RecordingPageReports : public wavetable::TreePageReports {
public:
    void OnSampleSelected(int32_t position) override { reports.push_back(SampleReport(position)); }
    void OnPaneChanged(wavetable::PaneKind pane, int32_t index, bool forced) override {
        reports.push_back(PaneReport(pane, index, forced));
    }
    std::vector<std::string> reports;
};

struct Box {
    QString text;
    QString title;
    int32_t icon;
};

class RecordingPrompt : public wavetable::Prompt {
public:
    void Show(const QString& text, const QString& title, int32_t icon) override {
        // Nothing is shown. Each box's text, title and icon are kept in order for the tests.
        boxes.push_back({text, title, icon});
    }
    // The question is recorded as "what path", with the third argument unused. The answer is
    // whatever changedOnDisk holds, kKeepOnDisk unless a test sets it.
    pluginbase::E_ChangedOnDisk AskChangedOnDisk(const QString& what, const QString& path, const QString&) override {
        changedAsked << what + u' ' + path;
        return changedOnDisk;
    }
    std::vector<Box> boxes;
    QStringList changedAsked;
    pluginbase::E_ChangedOnDisk changedOnDisk = pluginbase::kKeepOnDisk;
};

// What a table swap does to the tree, as one line per call.
class RecordingTree : public wavetable::ImportTreeHooks {
public:
    void StopPreparation() override { calls.push_back("stop"); }
    void RebuildTree() override { calls.push_back("rebuild"); }
    void SelectInstrumentsItem() override { calls.push_back("select Instruments"); }
    void OnSampleSelected(int32_t position) override { calls.push_back(SampleReport(position)); }
    void OnPaneChanged(wavetable::PaneKind pane, int32_t index, bool forced) override {
        calls.push_back(PaneReport(pane, index, forced));
    }
    void StartPreparation() override { calls.push_back("start"); }
    // Table changes are only counted, and stay out of calls, so the call sequence shows only tree
    // steps.
    void TableChanged() override { ++changes; }
    std::vector<std::string> calls;
    int changes = 0;
};

class FixedUndo : public wavetable::UndoState {
public:
    explicit FixedUndo(bool canUndo) : canUndo_(canUndo) {}
    // The answer is fixed at construction.
    bool TextChanged() const override { return canUndo_; }

private:
    bool canUndo_;
};

// The application object the reader's events need (one per test).
class EventApp {
protected:
    int argc_ = 1;
    char arg0_[8] = "test";
    char* argv_[2] = {arg0_, nullptr};
    // argc_ and argv_ are declared before app_, so they are initialised first. QCoreApplication
    // keeps a reference to argc and the argv pointer, so both must live as long as app_.
    QCoreApplication app_{argc_, argv_};
};

// The shipped property template.
inline wavetable::PropertyTemplate ShippedTemplate() {
    wavetable::PropertyTemplate tpl;
    // The shipped text is loaded with a null second argument.
    tpl.LoadText(wavetable::ShippedTemplateText(), nullptr);
    return tpl;
}

// A sample with its notes (-1: not set).
inline wavetable::WaveEntry MakeWave(const char* title, int32_t key, int32_t cent = 0, int32_t low = -1,
                                     int32_t high = -1) {
    // With the defaults, only the title and key are set, the cent is 0, and both pitch bounds are
    // -1.
    wavetable::WaveEntry wave;
    wave.title = title;
    wave.key = key;
    wave.cent = cent;
    wave.lowPitch = low;
    wave.highPitch = high;
    return wave;
}

}  // namespace wavetable_test
