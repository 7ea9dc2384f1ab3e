// C_UniqueIDGenerator: hands out the small integer ids of list entries. A fresh generator
// gives 1, 2, 3, ...; an id given back with ReleaseID is handed out again before any new
// one, the most recently released first, so ids stay small and unique within one list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class C_UniqueIDGenerator {
public:
    // The last released id when there is one, otherwise the next never-used id.
    int NextID();
    // Keeps an id for reuse. Ids not yet handed out (compared unsigned, so negative ids too)
    // and ids already kept are ignored.
    void ReleaseID(int id);
    // Forgets the kept ids and starts again at 1.
    void Reset();

private:
    // Made with the first id released: every list holds a generator, and most lists never give
    // an id back (a song may hold 65,535 tracks, each with its own event list).
    struct S_Released {
        std::vector<uint32_t> stack;  // released ids, last released on top
        std::vector<bool> isFree;     // isFree[id]: id is on the stack (keeps ReleaseID O(1))
    };
    uint32_t m_next = 1;
    std::unique_ptr<S_Released> m_released;
};
