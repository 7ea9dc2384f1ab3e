// Prints the project statistics as short texts so tests compare whole states at once:
// places "a.c:3 b.c:5", lists "1:A 2:B" (id:name) and the reverse index
// "main.asm{res A B|aeq X|lbl L|sec S|ram R|bin B}" (empty kinds left out).
#pragma once

#include <string>

#include "converter/PrjStatSrcFileInfo.h"
#include "converter/ResInfoRepository.h"
#include "interfaces/PrjStatInfo.h"

namespace prjstat_dump {

inline std::string Places(I_SrcFileLineList* places) {
    std::string out;
    for (int i = 0; I_SrcFileLine* p = places->GetAt(i); ++i)
        out += (out.empty() ? "" : " ") + std::string(p->GetFileName()) + ":" +
               std::to_string(static_cast<uint32_t>(p->GetLine()));
    return out;
}

// Any statistics list: "id:name" in list order.
template <class List>
std::string Names(List& list) {
    std::string out;
    for (int i = 0; auto* record = list.ItemAt(i); ++i)
        out += (out.empty() ? "" : " ") + std::to_string(record->GetId()) + ":" + record->GetName();
    return out;
}

template <class I>
std::string Refs(const char* tag, C_CUElementList<I*>& refs) {
    if (refs.GetCount() == 0) return "";
    std::string out = tag;
    I* record = nullptr;
    for (int i = 0; refs.GetAt(i, &record, nullptr); ++i) out += std::string(" ") + record->GetName();
    return out;
}

inline std::string Index(C_PrjStatSrcFileInfoList& index) {
    std::string out;
    for (int i = 0; C_PrjStatSrcFileInfo* file = index.ItemAt(i); ++i) {
        std::string kinds;
        for (const std::string& part :
             {Refs("res", file->Resources()), Refs("aeq", file->AudioEquations()), Refs("lbl", file->LabelCalls()),
              Refs("sec", file->Sections()), Refs("ram", file->RamAllocations()), Refs("bin", file->Binaries())})
            if (!part.empty()) kinds += (kinds.empty() ? "" : "|") + part;
        out += (out.empty() ? "" : " ") + std::string(file->GetName()) + "{" + kinds + "}";
    }
    return out;
}

}  // namespace prjstat_dump
