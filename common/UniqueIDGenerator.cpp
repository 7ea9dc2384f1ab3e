/*
 * Hands out ids from a counter and, once an id is released, from a lazily made stack of released
 * ids, with a parallel free-flag vector so one id is never stacked twice.
 */
#include "UniqueIDGenerator.h"

int C_UniqueIDGenerator::NextID() {
    if (m_released && !m_released->stack.empty()) {
        const uint32_t id = m_released->stack.back();
        m_released->stack.pop_back();
        m_released->isFree[id] = false;
        return static_cast<int>(id);
    }
    return static_cast<int>(m_next++);
}

void C_UniqueIDGenerator::ReleaseID(int id) {
    const uint32_t value = static_cast<uint32_t>(id);
    if (value >= m_next) return;
    if (!m_released) m_released = std::make_unique<S_Released>();
    std::vector<bool>& isFree = m_released->isFree;
    // Grows the flags to cover every id handed out so far, so one resize serves many later
    // releases.
    if (value >= isFree.size()) isFree.resize(static_cast<size_t>(m_next), false);
    if (isFree[value]) return;
    m_released->stack.push_back(value);
    isFree[value] = true;
}

void C_UniqueIDGenerator::Reset() {
    m_released.reset();
    m_next = 1;
}
