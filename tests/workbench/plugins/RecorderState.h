// What the recording test plug-in saw and how it answers; the test reaches it through the
// plug-in's "RecorderState" export.
#pragma once

#include "interfaces/PluginInterface.h"

#include <QString>
#include <QStringList>
#include <vector>

struct RecordedCall {
    uint32_t action = 0;
    uintptr_t param = 0;
    intptr_t data = 0;
    QString text;            // the string param of SET_DEVICE, OPEN_PROJECT and IMPORT_PROJECT;
                             // "type|source|line|text" of a PLUGIN_PAGE_LOCATE record
    bool blockZero = false;  // ATTACH_DIRS: the lent block was all zero
};

struct RecorderState {
    // Seen.
    int64_t support = -1;
    ILinkManager* links = nullptr;
    QWidget* parent = nullptr;
    QString moduleName;
    std::vector<RecordedCall> calls;
    QStringList dirsTaken;  // the folders of the last SET_DIRS block
    // Answers.
    int32_t saveResult = 1;
    int32_t askAnswer = 1;     // ASK_BEFORE_SAVE
    int32_t commitAnswer = 1;  // COMMIT_EDITS
    int32_t checkAnswer = 1;   // CHECK_SAVE
    QStringList checkFiles;    // named on CHECK_SAVE
    int32_t modified = 0;
    int32_t mode = 0;
    int32_t editState = 0;
    int32_t editResult = 7;
    int32_t prepareResult = 1;
    int32_t prepareTouched = 0;
    QStringList dirsToGive;  // written on GET_DIRS

    // The calls of one action (and page sub-code, for PLUGIN_ACTION_PAGE).
    std::vector<RecordedCall> Of(uint32_t action, int64_t subCode = -1) const {
        std::vector<RecordedCall> found;
        for (const RecordedCall& c : calls)
            if (c.action == action && (subCode < 0 || c.param == static_cast<uintptr_t>(subCode))) found.push_back(c);
        return found;
    }
};

using PFN_RecorderState = RecorderState* (*)();  // the "RecorderState_" export
