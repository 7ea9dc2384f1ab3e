#include "MsgWnd.h"

#include <cstdio>
#include <sstream>
#include <utility>

#include <json/json.h>

#include "common/JsonText.h"
#include "common/TextFunctions.h"

namespace {

const char* LabelOf(int32_t type) {
    switch (type) {
    case 1: return "Information:";
    case 2: return "Warning:";
    case 3: return "Error:";
    default: return "";
    }
}

// A fixed text field of a record, read up to its first zero and never past its last byte.
std::string FieldText(const char* field, size_t size) {
    size_t n = 0;
    while (n + 1 < size && field[n] != '\0') ++n;
    return std::string(field, n);
}

void PrintLine(const std::string& line) {
    if (line.empty()) return;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

bool C_MsgWnd::Create(uint32_t resIdx, uint32_t locIdx) {
    m_resIdx = resIdx;
    m_locIdx = locIdx;
    return true;
}

platform::LRESULT C_MsgWnd::HandleMessage(std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) {
    if (message == UWM_CU_MESSAGE) return OnCuMessage(wParam, lParam);
    return 0;
}

platform::LRESULT C_MsgWnd::OnCuMessage(platform::WPARAM wParam, platform::LPARAM lParam) {
    if (!m_noConsole) return 0;
    if (lParam != 0) {
        const auto& record = *reinterpret_cast<const LocateRecord*>(lParam);
        if (record.type & kLocateTextContinues) m_continued += FieldText(record.text, sizeof record.text);
        else Emit(FormatRecordLine(record, std::exchange(m_continued, {})));
    } else if (wParam != 0) {
        Emit(FormatResultLine(*reinterpret_cast<const Json::Value*>(wParam)));
    }
    return 0;
}

void C_MsgWnd::Emit(const std::string& line) {
    if (m_holding) m_held += line;
    else PrintLine(line);
}

void C_MsgWnd::PrintHeld() {
    PrintLine(m_held);
    m_held.clear();
    m_holding = false;
}

std::string C_MsgWnd::FormatRecordLine(const LocateRecord& record, const std::string& textBefore) const {
    if (m_filter && !m_filter->Accept(record)) return {};
    // Texts and sources carry names from jobs and files: one message stays one line.
    const std::string source = EscapeControlCharacters(FieldText(record.source, sizeof record.source), "\t");
    const std::string text = EscapeControlCharacters(textBefore + FieldText(record.text, sizeof record.text), "\t");
    std::string line = LabelOf(record.type);
    line += ' ';
    line += text;
    if (!source.empty()) {
        line += ':';
        line += source;
    }
    line += '\n';
    return line;
}

std::string C_MsgWnd::FormatResultLine(const Json::Value& value) const {
    Json::Value copy = value;
    if (copy.empty()) return {};
    std::ostringstream out;
    try {
        copy["LocIdx"] = Json::UInt(m_locIdx);
        copy["ResIdx"] = Json::UInt(m_resIdx);
        // Texts keep their bytes: an output named in another encoding than UTF-8 comes back as it is.
        out << WriteJsonText(copy, true);
    } catch (const Json::Exception&) {
        // What the writer produced so far is printed.
    }
    return "Result:" + out.str() + "\n";
}
