#pragma once
// Fault injection: a reader that fails after a number of bytes, and a file
// system that hands out such readers (or refuses to open) while forwarding
// everything else to a real one. Test code only; kept in the platform
// namespace beside the interfaces it implements.

#include "platform/FileError.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

/// Passes the first failAfter bytes of another reader through, then throws
/// FileError(code) on every further read. If the inner reader ends first, the
/// end is reported as usual and nothing fails. Reads at offsets fail alike:
/// from failAfter on, and they stop short of it.
class FailingReader final : public ByteReader {
public:
    FailingReader(std::unique_ptr<ByteReader> inner, std::uint64_t failAfter, SystemCode code)
        : m_inner(std::move(inner)), m_failAt(failAfter), m_left(failAfter), m_code(code) {}

    [[nodiscard]] std::size_t read(std::span<char> buffer) override {
        if (buffer.empty())
            return 0;
        if (m_left == 0)
            throw FileError(m_code);
        const auto allowed =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_left, buffer.size()));
        const std::size_t got = m_inner->read(buffer.first(allowed));
        m_left -= got;
        return got;
    }

    [[nodiscard]] bool readsInTurns() const noexcept override { return m_inner->readsInTurns(); }

    [[nodiscard]] std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
        if (buffer.empty())
            return 0;
        if (offset >= m_failAt)
            throw FileError(m_code);
        const auto allowed =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_failAt - offset, buffer.size()));
        return m_inner->readAt(offset, buffer.first(allowed));
    }

private:
    std::unique_ptr<ByteReader> m_inner;
    std::uint64_t m_failAt;
    std::uint64_t m_left;
    SystemCode m_code;
};

/// Wraps another file system. By default it only forwards; failOpensWith()
/// makes every open fail, failReadsAfter() makes every opened file fail
/// after that many bytes.
class FailingFileSystem final : public FileSystem {
public:
    explicit FailingFileSystem(std::unique_ptr<FileSystem> inner) : m_inner(std::move(inner)) {}

    /// Every later openForReading throws FileError(code).
    void failOpensWith(SystemCode code) { m_openFailure = code; }

    /// Files opened later fail with FileError(code) once bytes have been read.
    void failReadsAfter(std::uint64_t bytes, SystemCode code) {
        m_readFailure = std::pair{bytes, code};
    }

    /// Every later findPage and findFirst finds nothing.
    void failLookUps() { m_lookUpsFail = true; }

    /// Forwards unchanged again.
    void heal() {
        m_openFailure.reset();
        m_readFailure.reset();
        m_lookUpsFail = false;
    }

    /// How many files were opened (or refused) through this object.
    [[nodiscard]] int openCount() const noexcept { return m_opens; }

    [[nodiscard]] char separator() const noexcept override { return m_inner->separator(); }
    [[nodiscard]] std::string currentDirectory() const override {
        return m_inner->currentDirectory();
    }
    void setCurrentDirectory(std::string_view dir) override { m_inner->setCurrentDirectory(dir); }
    [[nodiscard]] std::string expandPath(std::string_view reference) const override {
        return m_inner->expandPath(reference);
    }
    [[nodiscard]] std::optional<FoundEntry> findFirst(std::string_view fullPath) override {
        if (m_lookUpsFail)
            return std::nullopt;
        return m_inner->findFirst(fullPath);
    }
    [[nodiscard]] std::optional<NamedLookUp> findName(std::string_view folder,
                                                      std::string_view relative) override {
        if (m_lookUpsFail)
            return std::nullopt;
        return m_inner->findName(folder, relative);
    }
    [[nodiscard]] std::string pagePath(std::string_view name) const override {
        return m_inner->pagePath(name);
    }
    [[nodiscard]] std::optional<FoundEntry> findPage(std::string_view fullPath) override {
        if (m_lookUpsFail)
            return std::nullopt;
        return m_inner->findPage(fullPath);
    }
    [[nodiscard]] std::string pathKey(std::string_view path) const override {
        return m_inner->pathKey(path);
    }
    void forgetListings() override { m_inner->forgetListings(); }
    void lookAhead(std::span<const std::string_view> fullPaths) override {
        m_inner->lookAhead(fullPaths);
    }
    void examineAhead(bool allowed) override { m_inner->examineAhead(allowed); }

    [[nodiscard]] std::unique_ptr<ByteReader> openForReading(std::string_view path) override {
        ++m_opens;
        if (m_openFailure)
            throw FileError(*m_openFailure);
        auto reader = m_inner->openForReading(path);
        if (!m_readFailure)
            return reader;
        return std::make_unique<FailingReader>(std::move(reader), m_readFailure->first,
                                               m_readFailure->second);
    }

private:
    std::unique_ptr<FileSystem> m_inner;
    std::optional<SystemCode> m_openFailure;
    std::optional<std::pair<std::uint64_t, SystemCode>> m_readFailure;
    int m_opens = 0;
    bool m_lookUpsFail = false;
};

} // namespace platform
