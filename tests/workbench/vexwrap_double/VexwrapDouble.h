// What the recording double of the settings component shares with its tests: the calls it saw and
// the answers it gives (reached through its export VexwrapDoubleState_).
#pragma once

#include <json/value.h>
#include <string>
#include <vector>

struct VexwrapDoubleState {
    // Factory: 0 makes the object, 1 answers 0, 2 answers 1 with no object.
    int factoryMode = 0;
    int made = 0;
    int released = 0;
    // "slot:mode" per call; slot 4 adds ":count:chip" and slots 8/9 ":path".
    std::vector<std::string> calls;
    // Slot 4 in mode 0: the pins it received.
    std::vector<int> portIndices, localPins;
    std::vector<std::string> pinNames;
    // The settings document each call received, as it came in.
    std::vector<Json::Value> received;
    // Answer of every operation.
    int answer = 1;
    // When set, a mode-0 call stores this member into the settings ("edited" by the user).
    bool editInDialog = false;
    // Slot 8: the exchange document it got; slot 9: the document it fills in.
    Json::Value exported;
    Json::Value toImport;
};

using VexwrapDoubleStateFn = VexwrapDoubleState* (*)();
