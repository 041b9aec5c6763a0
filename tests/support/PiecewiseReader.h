#pragma once
// A reader that hands its bytes out in pieces of chosen sizes, so that every
// split of a line, a "SRC" or a CR LF across reads can be exercised.

#include "platform/FileSystem.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

class PiecewiseReader final : public platform::ByteReader {
public:
    /// Pieces of the given sizes, in turn; a zero-sized piece is a short read
    /// of one byte, never a premature end. No sizes: whatever the caller asks.
    PiecewiseReader(std::string data, std::vector<std::size_t> pieces)
        : m_data(std::move(data)), m_pieces(std::move(pieces)) {}

    /// Pieces of one size.
    PiecewiseReader(std::string data, std::size_t piece)
        : PiecewiseReader(std::move(data), std::vector<std::size_t>{piece}) {}

    [[nodiscard]] std::size_t read(std::span<char> buffer) override {
        if (buffer.empty() || m_pos == m_data.size())
            return 0;
        std::size_t want = buffer.size();
        if (!m_pieces.empty())
            want = std::min(buffer.size(),
                            std::max<std::size_t>(1, m_pieces[m_next++ % m_pieces.size()]));
        const std::size_t n = std::min(want, m_data.size() - m_pos);
        std::copy_n(m_data.data() + m_pos, n, buffer.data());
        m_pos += n;
        return n;
    }

private:
    std::string m_data;
    std::vector<std::size_t> m_pieces;
    std::size_t m_pos = 0;
    std::size_t m_next = 0;
};
