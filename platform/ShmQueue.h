// Named shared-memory blocks and the names of the converter's job queue.
//
// A job queue is known by a token. Its block is called "Local\" + token (every '\' of the token
// turned into '/'), its lock token + "Mx". On Linux the block is the POSIX shared-memory object
// PosixShmName(block name) and the lock a C_NamedLock (NamedLock.h). The producer creates both
// with mode 0600 and removes them when its batch is done; converters only open what exists and
// trust it only when it is their user's own and private (IsOwnedAndPrivate).
//
// The block holds one zero-terminated UTF-8 text (the job document).
//
//   std::string text;
//   if (ReadSharedText(QueueBlockName(token), text, &why) == E_NamedObjectOpen::Ok) ...
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "NamedLock.h"

// The size of a job-queue block, terminating zero byte included.
constexpr size_t kJobQueueBlockSize = 1048576;

// "Local\" + token with every backslash replaced by a slash.
std::string QueueBlockName(const std::string& token);
// token + "Mx" (backslashes kept).
std::string QueueMutexName(const std::string& token);

// The POSIX shared-memory name of a block name: "/" + EscapeObjectName(name). Empty when the
// result would exceed the system's name limit (such a block can never exist).
std::string PosixShmName(const std::string& blockName);

// Producer side: creates the block with mode 0600 and the given size (zero-filled). Fails, with
// a reason, when a block of that name exists already or cannot be made.
bool CreateSharedBlock(const std::string& blockName, size_t size, std::string* error);
// Producer side: removes the name; the memory goes away once nobody has it open.
bool RemoveSharedBlock(const std::string& blockName);

// Reads the text of an existing block: everything up to the first zero byte, at most the
// block's size. A block of size 0 counts as Failed (it cannot be mapped).
E_NamedObjectOpen ReadSharedText(const std::string& blockName, std::string& text, std::string* why = nullptr);

// Result of writing a text into an existing block.
enum class E_SharedWrite {
    Written,
    TooLong,    // text + zero byte exceed the block (or the limit): nothing was written
    NotOpened,  // missing, untrusted or unmappable block: nothing was written
};

// Writes text + a zero byte at the start of an existing block, never creating it. The text
// must fit into min(block size, limit) bytes including the zero byte, else the block is left
// unchanged. `openResult` (when given) tells why a block could not be opened.
E_SharedWrite WriteSharedText(const std::string& blockName, const std::string& text, size_t limit,
                              E_NamedObjectOpen* openResult = nullptr, std::string* why = nullptr);

// Maps an existing block for reading and writing and lets `edit` shorten its text in place: it
// gets the text (up to the first zero byte, at most the block's size) and its length, and returns
// the new length, at most the old one; the text then ends with a zero byte there. The text is
// never copied out, so the cost does not grow with what the edit leaves alone.
E_NamedObjectOpen EditSharedText(const std::string& blockName,
                                 const std::function<size_t(char* text, size_t length)>& edit,
                                 std::string* why = nullptr);

// The same for a run of edits of one block: the block stays open and mapped between edits, so an
// edit costs neither an open and a mapping nor the page faults of touching the text afresh. Each
// edit checks the block again as an open would (its user's own and private); a block removed or
// resized since the last edit is let go and the name opened anew (Missing when it is gone).
//
//   C_SharedTextEditor editor(QueueBlockName(token));
//   while (editor.Edit([&](char* text, size_t length) { ...; return length; }) == E_NamedObjectOpen::Ok) ...
class C_SharedTextEditor {
public:
    explicit C_SharedTextEditor(std::string blockName);
    ~C_SharedTextEditor();
    C_SharedTextEditor(const C_SharedTextEditor&) = delete;
    C_SharedTextEditor& operator=(const C_SharedTextEditor&) = delete;

    E_NamedObjectOpen Edit(const std::function<size_t(char* text, size_t length)>& edit, std::string* why = nullptr);

private:
    bool StillCurrent(std::string* why, E_NamedObjectOpen& refused) const;
    void Release();

    std::string m_name;
    int m_fd = -1;
    char* m_data = nullptr;
    size_t m_size = 0;
};
