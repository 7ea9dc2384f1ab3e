#include "CUStringList.h"

C_CUStringList::~C_CUStringList() { RemoveAll(); }

int C_CUStringList::GetCount() { return m_list.GetCount(); }
void C_CUStringList::MoveFirst() { m_list.MoveFirst(); }
int C_CUStringList::MoveLast() { return m_list.MoveLast(); }
const char* C_CUStringList::GetNext() { return TextOf(m_list.GetNext()); }
const char* C_CUStringList::GetPrev() { return TextOf(m_list.GetPrev()); }
const char* C_CUStringList::GetAt(int index) { return TextOf(m_list.GetAt(index)); }
const char* C_CUStringList::GetString(int index) { return GetAt(index); }

int C_CUStringList::Add(const char* text) {
    if (!text) return 0;
    return m_list.Add(new _String(text, this));
}

void C_CUStringList::AddList(I_CUStringList* other) {
    if (!other) return;
    // The count is read once, so a list appended to itself copies its texts once instead of
    // chasing its own growing end.
    int count = other->GetCount();
    other->MoveFirst();
    for (int i = 0; i < count; ++i) {
        const char* text = other->GetNext();
        if (!text) break;
        Add(text);
    }
}

void C_CUStringList::RemoveAll() {
    for (int i = 0, n = m_list.GetCount(); i < n; ++i) delete m_list.ItemAt(i);
    m_list.RemoveAll();
}
