// The stand-in's "I/O Settings" dialog: one row per output pin of the chip (name, port index, local
// pin) with the pin's enable, PWM type and alias, edited on the engine's pin settings.
#pragma once

class C_VexilonPinUtil;
class QString;

struct S_ChipPins {
    const int* portIndices = nullptr;
    const int* localPins = nullptr;
    const char* const* names = nullptr;
    int count = 0;
};

// Shows the dialog modally. On OK the shown pins of `pins` take the rows' values with the chip's
// port index and local pin; true then. Cancel leaves `pins` as it was.
bool RunIOSettingsDialog(C_VexilonPinUtil& pins, const S_ChipPins& chipPins, const QString& chip);
