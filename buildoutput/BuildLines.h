// The texts of a build's lines that readers parse: the resource page reads a build's results back
// from its log (outside/Respane/BuildReport.cpp), the tests check them. One table, which the build
// tool writes with, the page reads with and the tests spell with, so a reworded line changes all
// three (the markers, "Information:" and the others, are the workbench's: BuildOutputLine.h).
//
//   "(3/8) <file> -> <output> (format code 7)"     ProgressText        a converted resource
//   "(3/8) <file> -> not converted"                ProgressFailedText
//   "(unchanged) <file> -> <output>"               UnchangedText       a Build left it as it was
//   "<file> is converted: <why>"                   ConvertedAgainText  (Debug) a Build converts it again
//   "removed <file>, made by an earlier build"     RemovedText         (Debug) a Rebuild's clean-up
//   "Tonewright stand-in: rebuild: 2 files of earlier builds removed"   CleanedUpText
//   "job document: {...}"                          kJobDocument        (Debug) every row looked at
//   "Tonewright stand-in: 3 of 8 resources converted, 1 errors"         SummaryText: the build ended
//   kStoppedText, in the line a stopped build ends with
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace buildoutput {

inline constexpr std::string_view kProgressArrow = " -> ";
inline constexpr std::string_view kFormatCodeOpen = " (format code ";
inline constexpr std::string_view kFormatOpenBefore = " (format ";  // the logs of earlier builds
inline constexpr std::string_view kNotConverted = "not converted";
inline constexpr std::string_view kUnchangedOpen = "(unchanged) ";
inline constexpr std::string_view kConvertedAgain = " is converted: ";
inline constexpr std::string_view kRemovedOpen = "removed ";
inline constexpr std::string_view kRemovedEnd = ", made by an earlier build";
inline constexpr std::string_view kCleanedUp = " files of earlier builds removed";
inline constexpr std::string_view kJobDocument = "job document: ";
// "N of M resources converted, E errors": only the summary of a build that ended holds these words.
inline constexpr std::string_view kSummary = " resources converted, ";
// The part of the line a stopped build ends with that readers look for (a C string: a signal
// handler writes it).
inline constexpr char kStoppedText[] = "Tonewright stand-in: stopped before the build ended";

// "(done/total) "
std::string ProgressOpen(size_t done, size_t total);
std::string ProgressText(size_t done, size_t total, const std::string& file, const std::string& output, int code);
std::string ProgressFailedText(size_t done, size_t total, const std::string& file);
std::string UnchangedText(const std::string& file, const std::string& output);
std::string ConvertedAgainText(const std::string& file, const std::string& why);
std::string RemovedText(const std::string& file);
std::string CleanedUpText(size_t files);
std::string SummaryText(size_t converted, size_t total, int errors);

}  // namespace buildoutput
