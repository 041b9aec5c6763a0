#pragma once
// A compact hash index from 64-bit hashes to positions in a caller's array.
// It keeps only (hash tag, position) pairs of 8 bytes in one open-addressed
// table, so a look-up among 100,000 names costs about one cache miss plus the
// final comparison, where a node-based map chases several pointers. The tag
// is the hash's low half, and the slot is taken from the tag, so that a
// table that grows places its pairs anew without their keys. Hashes of
// names that pages or folders choose must come from keyedHash (KeyedHash.h):
// chosen names could otherwise all land in one run of slots.

#include <cstdint>
#include <optional>
#include <vector>

namespace base {

class HashIndex {
public:
    /// A stored position whose hash is hash and that matches accepts, if any.
    /// matches may also be asked about a position stored under another hash
    /// with the same low half, so it compares the keys themselves.
    template <typename Matches>
    [[nodiscard]] std::optional<std::uint32_t> find(std::uint64_t hash, Matches matches) const {
        if (m_slots.empty())
            return std::nullopt;
        const std::uint32_t tag = tagOf(hash);
        for (std::size_t i = tag & mask();; i = (i + 1) & mask()) {
            const Slot& slot = m_slots[i];
            if (slot.position == kEmpty)
                return std::nullopt;
            if (slot.tag == tag && matches(slot.position))
                return slot.position;
        }
    }

    /// Adds position under hash; equal hashes may be added more than once.
    /// position must be below UINT32_MAX.
    void insert(std::uint64_t hash, std::uint32_t position) {
        if ((m_size + 1) * 2 > m_slots.size())
            grow();
        place({tagOf(hash), position});
        ++m_size;
    }

    void clear() {
        m_slots.clear();
        m_size = 0;
    }

private:
    struct Slot {
        std::uint32_t tag;
        std::uint32_t position;
    };
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    [[nodiscard]] static std::uint32_t tagOf(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash);
    }
    [[nodiscard]] std::size_t mask() const { return m_slots.size() - 1; }

    void place(Slot slot) {
        std::size_t i = slot.tag & mask();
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
