// C_SrcFileLine and C_SrcFileLineList: the (source file, line) places of a statistics record,
// kept in file order (names without regard to case), then unsigned line order, without
// duplicates, so the places of one file stay together.
#pragma once

#include <cstdint>

#include "common/CUList.h"
#include "common/CUString.h"
#include "interfaces/PrjStatInfo.h"

class C_SrcFileLine : public C_CUItem, public I_SrcFileLine {
public:
    C_SrcFileLine(const char* file, int32_t line) : m_file(file), m_line(line) {}

    const char* GetFileName() override { return m_file.c_str(); }
    int32_t GetLine() override { return m_line; }

    // Orders by file name, then by line as an unsigned number.
    static int Compare(const char* fileA, int32_t lineA, const char* fileB, int32_t lineB);

private:
    C_CUString m_file;
    int32_t m_line;
};

class C_SrcFileLineList : public C_CUList<C_SrcFileLine, I_SrcFileLine, 1> {
public:
    C_SrcFileLineList() = default;
    // Copies every place in order with fresh ids 1, 2, ...
    C_SrcFileLineList(const C_SrcFileLineList& other);

    // 1 when the place was added or was already there; 0 for a null file. Sorted places go in
    // order, unsorted ones are appended.
    int Add(const char* file, int32_t line, int sorted);
    // Deletes the first place equal to (file, line); 1, or 0 when there is none.
    int Remove(const char* file, int32_t line);
    // Deletes every place and restarts the ids at 1.
    void RemoveAll() { C_CUList::RemoveAll(); }
    // True when a place of the file is there.
    bool HasFile(const char* file) const;
    // Deletes every place of the file, walking from the end.
    void RemoveFile(const char* file);
};
