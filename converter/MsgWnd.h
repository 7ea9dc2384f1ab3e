// C_MsgWnd: the converter's hidden message window. Everything the converter reports leaves the
// process through it as lines on standard output, each flushed at once:
//   - a LocateRecord (lParam of UWM_CU_MESSAGE) prints "<label> <text>\n", or
//     "<label> <text>:<source>\n" with a source; labels: 1 "Information:", 2 "Warning:",
//     3 "Error:", any other type none (type 7 relays an outside tool's line as " <text>\n"); a
//     message sent in several records (kLocateTextContinues) is one line with their texts joined;
//   - a JSON value (wParam, with lParam 0) prints "Result:" and the value in the JSON library's
//     default styled form, with the job's "LocIdx" and "ResIdx" set in it.
// Messages are handled synchronously on the sender's thread, so lines come out in send order.
//
//   C_MsgWnd wnd;
//   wnd.Create(resIdx, locIdx);
//   OutputCUMessage(&wnd, 3, "bad", nullptr, 0);                           // "Error: bad"
//   platform::SendMessage(&wnd, UWM_CU_MESSAGE, reinterpret_cast<WPARAM>(&result), 0);
#pragma once

#include <cstdint>
#include <string>

#include "common/CUMessage.h"

namespace Json {
class Value;
}

// Decides whether a message record is printed.
class I_MessageFilter {
public:
    virtual int Accept(const LocateRecord& record) = 0;

protected:
    ~I_MessageFilter() = default;
};

class C_MsgWnd : public platform::MessageTarget {
public:
    C_MsgWnd() = default;
    ~C_MsgWnd() override { Destroy(); }

    // Stores the job's indices. The converter always prints to standard output (no-console mode).
    bool Create(uint32_t resIdx, uint32_t locIdx);
    void Destroy() {}

    void SetFilter(I_MessageFilter* filter) { m_filter = filter; }
    // From now on the lines are kept instead of printed, until PrintHeld prints them in one piece
    // (a job whose output is committed later says everything together with its result).
    void HoldLines() { m_holding = true; }
    // Prints the lines kept so far; later lines are printed at once again.
    void PrintHeld();
    const std::string& HeldLines() const { return m_held; }
    uint32_t GetLocIdx() const { return m_locIdx; }
    uint32_t GetResIdx() const { return m_resIdx; }

    platform::LRESULT HandleMessage(std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    // Prints one line for the record (lParam) or the JSON value (wParam); answers 0.
    platform::LRESULT OnCuMessage(platform::WPARAM wParam, platform::LPARAM lParam);

    // The line printed for a record ("" when the filter refuses it); `textBefore` is the text of the
    // records that went before it in the same message.
    std::string FormatRecordLine(const LocateRecord& record, const std::string& textBefore = {}) const;
    // The line printed for a result value ("" for an empty value).
    std::string FormatResultLine(const Json::Value& value) const;

private:
    void Emit(const std::string& line);

    I_MessageFilter* m_filter = nullptr;
    std::string m_continued;  // the text of a message's records so far, while more are to come
    bool m_holding = false;
    std::string m_held;
    int32_t m_noConsole = 1;
    uint32_t m_locIdx = 0;
    uint32_t m_resIdx = 0;
};
