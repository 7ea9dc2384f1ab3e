#include "UniqueIDGenerator.h"

int C_UniqueIDGenerator::NextID() {
    if (!m_free.empty()) {
        uint32_t id = m_free.back();
        m_free.pop_back();
        m_isFree[id] = false;
        return static_cast<int>(id);
    }
    return static_cast<int>(m_next++);
}

void C_UniqueIDGenerator::ReleaseID(int id) {
    uint32_t value = static_cast<uint32_t>(id);
    if (value >= m_next) return;
    if (value >= m_isFree.size()) m_isFree.resize(static_cast<size_t>(m_next), false);
    if (m_isFree[value]) return;
    m_isFree[value] = true;
    m_free.push_back(value);
}

void C_UniqueIDGenerator::Reset() {
    m_free.clear();
    m_isFree.clear();
    m_next = 1;
}
