// ChipPinList, ReadChipPinInfo, ParsePinList: the output pins of a chip as "Chipdex.cfg" (beside
// the program) describes them, in the parallel lists the LED/PWM settings component receives.
//
//   [Chip_Info]   ChipSeries1=Series_A            series sections, numbered until empty
//   [Series_A]    ChipItemList1=List_A1           item-list sections
//   [List_A1]     ChipItem1=KX2300                chip names (compared case-sensitively)
//   [KX2300]      ChipItemProgramInfoSection=KX2300_Prog
//   [KX2300_Prog] OutputPinPort1=PA, 1, 8, 1, 8   port, local first, last, global first, last
//
//   ChipPinList pins;
//   if (ReadChipPinInfo(programFolder, "KX2300", &pins)) wrap->IOSettings(..., pins.namePointers.data(), ...);
#pragma once

#include <QString>
#include <string>
#include <vector>

struct ChipPinList {
    std::vector<int> portIndices;           // 0-based index of the OutputPinPort entry of each pin
    std::vector<int> localPins;             // the pin's number within its port
    std::vector<std::string> pinNames;      // "OUT<global pin>"
    std::vector<const char*> namePointers;  // the characters of pinNames, in order
    int count = 0;

    void Clear();
    // Appends one pin and keeps namePointers pointing into pinNames.
    void Append(int portIndex, int localPin, int globalPin);
};

// The most pins one OutputPinPort range may span.
constexpr int kMaxPortPins = 256;

// Splits text at commas, trims each part and stores the first five (numbers as decimal integers,
// a non-number as 0). 1 when there were exactly five parts.
int ParsePinList(const QString& text, QString* name, int* localFirst, int* localLast, int* globalFirst,
                 int* globalLast);

// Fills the list with the chip's output pins from <programFolder>/Chipdex.cfg. 1 on success; 0 after
// an error box (the pins of the ports read before stay in the list).
int ReadChipPinInfo(const QString& programFolder, const QString& chip, ChipPinList* list);
