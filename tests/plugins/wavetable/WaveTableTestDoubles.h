// Recording doubles of the plug-in's outside: the host's panes and message boxes.
#pragma once

#include "plugins/wavetable/ChangeDetection.h"
#include "plugins/wavetable/HostLog.h"

#include <QString>

#include <ostream>
#include <vector>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace wavetable_test {

struct SentLine {
    uint32_t message;
    QString text;
    int32_t level;
};

class RecordingSink : public wavetable::HostLogSink {
public:
    void Send(uint32_t message, const QString& text, int32_t level) override {
        lines.push_back({message, text, level});
    }
    std::vector<SentLine> lines;
};

struct Box {
    QString text;
    QString title;
    int32_t icon;
};

class RecordingPrompt : public wavetable::Prompt {
public:
    void Show(const QString& text, const QString& title, int32_t icon) override {
        boxes.push_back({text, title, icon});
    }
    std::vector<Box> boxes;
};

class FixedUndo : public wavetable::UndoState {
public:
    explicit FixedUndo(bool canUndo) : canUndo_(canUndo) {}
    bool CanUndo() const override { return canUndo_; }

private:
    bool canUndo_;
};

}  // namespace wavetable_test
