/*
 * Builds each build-log line by joining the header's text pieces with the counts and paths given,
 * so the writer and every reader share one spelling.
 */
#include "BuildLines.h"

namespace buildoutput {

namespace {

// Turns a header piece into a std::string so the pieces can be joined with + onto other strings.
std::string Text(std::string_view view) { return std::string(view); }

}  // namespace

std::string ProgressOpen(size_t done, size_t total) {
    return "(" + std::to_string(done) + "/" + std::to_string(total) + ") ";
}

// The final ")" closes the parenthesis opened by kFormatCodeOpen: (3, 8, "a.wav", "a.bin", 7)
// gives "(3/8) a.wav -> a.bin (format code 7)".
std::string ProgressText(size_t done, size_t total, const std::string& file, const std::string& output, int code) {
    return ProgressOpen(done, total) + file + Text(kProgressArrow) + output + Text(kFormatCodeOpen) +
           std::to_string(code) + ")";
}

std::string ProgressFailedText(size_t done, size_t total, const std::string& file) {
    return ProgressOpen(done, total) + file + Text(kProgressArrow) + Text(kNotConverted);
}

std::string UnchangedText(const std::string& file, const std::string& output) {
    return Text(kUnchangedOpen) + file + Text(kProgressArrow) + output;
}

std::string ConvertedAgainText(const std::string& file, const std::string& why) {
    return file + Text(kConvertedAgain) + why;
}

std::string RemovedText(const std::string& file) { return Text(kRemovedOpen) + file + Text(kRemovedEnd); }

std::string CleanedUpText(size_t files) {
    return "Tonewright stand-in: rebuild: " + std::to_string(files) + Text(kCleanedUp);
}

// "errors" is never made singular, so readers can match the line whatever the count.
std::string SummaryText(size_t converted, size_t total, int errors) {
    return "Tonewright stand-in: " + std::to_string(converted) + " of " + std::to_string(total) + Text(kSummary) +
           std::to_string(errors) + " errors";
}

}  // namespace buildoutput
