// S_RunTimeCurveData and the three byte tables of the init tables (byte tables): the LED/PWM curve
// table (one 4-byte record per output pin), the colour-fly index table (the colours of the run-time
// colour curves per level resolution) and the colour-fly delta table (the run-time brightness curve
// per level resolution). All three are conditional C tables with the prefix "aby", whatever the
// output mode; they are read from the project's pin map (sub-interface 8).
//
//   C_TextModeFile curve;
//   WriteCurveTable(pinMap, curve);                    // abyVXLCurveTable, 128 bytes
//   std::string message;
//   C_TextModeFile index;
//   if (!WriteRunTimeCurveIndexTable(project, index, {}, message)) ...   // message: why not
//
// Run-time curve groups: group g (from 0) drives pins 3g (red), 3g + 1 (green) and 3g + 2 (blue).
// A pin's level resolution (its Y resolution) is one of at most two; the second resolution's pins
// are the set bits of a mask. The index data, little-endian:
//
//   +0 group number  +1 active high  +2 colours  +3 0  +4 u32 second-resolution mask
//   +8 per resolution L, per colour: r g b   (colour channel x L / 255; active low: L - value)
//
// The delta data, per resolution L: u16 L, then for k = L down to 0 the u16
// trunc((255 - level[k]) / 255 x 32768) of the dynamic-curve table as a spline over [0, L].
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/ModuleStatInfo.h"
#include "ledpwm/ColorMixer.h"
#include "tablegen/TextModeFile.h"

// The dynamic-curve table used when the pin map has none.
inline constexpr S_CurvePoint kDefaultRunTimeTable[] = {{0, 0}, {255, 255}};
// Output pins a curve table describes.
inline constexpr int kCurveTablePins = kVexilonPinCount;

struct S_RunTimeCurveData {
    // The colour mixer reads its ranges from ChipProperty.cfg in the folder (empty: this module's).
    explicit S_RunTimeCurveData(const std::string& configFolder = {});

    bool enabled = false;
    std::vector<uint32_t> colors;     // 0x00BBGGRR
    std::vector<S_CurvePoint> table;  // the dynamic-curve table, or the default one
    int32_t activeHigh = 0;
    int32_t groupNum = 0;                   // RunTimeCurveGroupNumber
    bool colorMixing = false;               // colours go through the mixer first
    std::vector<uint8_t> levelResolutions;  // at most two, in the order met
    uint32_t secondResolutionMask = 0;
    C_VXLColorMixer mixer;
    std::vector<uint8_t> deltaBytes;
    std::string message;  // why the check failed
};

// Run-time curve groups: one for every three pins, so the 32 pins hold at most 10.
inline constexpr int32_t kMaxRunTimeCurveGroups = kVexilonPinCount / 3;
// The colour count of the index data is one byte.
inline constexpr int32_t kMaxRunTimeCurveColors = 255;

// The group number the tables are built with: the pin map's, raised to 1 while the dynamic curve
// is on (a map without the key says 0), and 0 while it is off.
int32_t RunTimeCurveGroupNumber(I_VexilonPinMapInfoMgr* pinMap);

// Reads the data from the project's pin map; false when the project or its pin map is missing.
bool LoadRunTimeCurveGroups(I_ModuleStatInfoMgr* project, S_RunTimeCurveData& data);
// True when the first 3 x group number pins all convert and each group's three pins share one PWM
// type (always true while the dynamic curve is off); otherwise data.message says why.
bool CheckRunTimeCurveGroups(S_RunTimeCurveData& data, I_VexilonPinMapInfoMgr* pinMap);
// The index data. Throws std::runtime_error as the colour mixer does when colour mixing is on and
// the LED wavelengths are out of range.
std::vector<uint8_t> BuildRunTimeCurveIndexData(S_RunTimeCurveData& data);
// The delta data (also kept in data.deltaBytes).
std::vector<uint8_t> BuildRunTimeCurveDeltaData(S_RunTimeCurveData& data);

// The curve table: 32 records {253 - pin, X resolution, level maximum, rising} of the converting
// pins, 00 00 00 FF for the others.
void WriteCurveTable(I_VexilonPinMapInfoMgr* pinMap, C_TextModeFile& file);
// The colour-fly tables: written with their data when the dynamic curve is on and the groups check
// out, written empty when it is off. False with nothing written when the pin map is missing or the
// check fails (message says why). The index table throws as BuildRunTimeCurveIndexData does.
bool WriteRunTimeCurveIndexTable(I_ModuleStatInfoMgr* project, C_TextModeFile& file, const std::string& configFolder,
                                 std::string& message);
bool WriteRunTimeCurveDeltaTable(I_ModuleStatInfoMgr* project, C_TextModeFile& file, const std::string& configFolder,
                                 std::string& message);
