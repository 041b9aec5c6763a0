#pragma once
// A compact hash index from 64-bit hashes to positions in a caller's array.
// It keeps only (hash, position) pairs in one open-addressed table, so a
// look-up among 100,000 names costs about one cache miss plus the final
// comparison, where a node-based map chases several pointers. Hashes of
// names that pages or folders choose must come from keyedHash (KeyedHash.h):
// chosen names could otherwise all land in one run of slots.

#include <cstdint>
#include <optional>
#include <vector>

namespace base {

class HashIndex {
public:
    /// A stored position whose hash is hash and that matches accepts, if any.
    template <typename Matches>
    [[nodiscard]] std::optional<std::uint32_t> find(std::uint64_t hash, Matches matches) const {
        if (m_slots.empty())
            return std::nullopt;
        for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
            const Slot& slot = m_slots[i];
            if (slot.position == kEmpty)
                return std::nullopt;
            if (slot.hash == hash && matches(slot.position))
                return slot.position;
        }
    }

    /// Adds position under hash; equal hashes may be added more than once.
    void insert(std::uint64_t hash, std::uint32_t position) {
        if ((m_size + 1) * 2 > m_slots.size())
            grow();
        place({hash, position});
        ++m_size;
    }

    void clear() {
        m_slots.clear();
        m_size = 0;
    }

private:
    struct Slot {
        std::uint64_t hash;
        std::uint32_t position;
    };
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    [[nodiscard]] std::size_t mask() const { return m_slots.size() - 1; }

    void place(Slot slot) {
        std::size_t i = slot.hash & mask();
        while (m_slots[i].position != kEmpty)
            i = (i + 1) & mask();
        m_slots[i] = slot;
    }

    void grow() {
        std::vector<Slot> old(m_slots.empty() ? 16 : m_slots.size() * 2, Slot{0, kEmpty});
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.position != kEmpty)
                place(slot);
    }

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
};

} // namespace base
