#pragma once
// A FolderAccess that passes every call to the host's own, except that the
// listing or the examination of chosen paths fails with a chosen code. Test
// code only; kept in the platform namespace beside the interface it implements.

#include "platform/SiteWalk.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class FailingFolderAccess final : public FolderAccess {
public:
    FailingFolderAccess() : m_host(makeHostFolderAccess()) {}

    /// Listing path fails with code.
    void failList(const std::string& path, SystemCode code) { m_listFailures[path] = code; }
    /// Examining path fails with code.
    void failExamine(const std::string& path, SystemCode code) { m_examineFailures[path] = code; }

    [[nodiscard]] char separator() const noexcept override { return m_host->separator(); }

    [[nodiscard]] FolderList list(const std::string& folder) override {
        if (const auto failure = m_listFailures.find(folder); failure != m_listFailures.end())
            return FolderList{{}, failure->second};
        return m_host->list(folder);
    }

    [[nodiscard]] EntryFacts examine(const std::string& path) override {
        if (const auto failure = m_examineFailures.find(path); failure != m_examineFailures.end()) {
            EntryFacts facts;
            facts.error = failure->second;
            return facts;
        }
        return m_host->examine(path);
    }

    [[nodiscard]] std::optional<std::string> realKey(const std::string& path) override {
        return m_host->realKey(path);
    }

private:
    std::unique_ptr<FolderAccess> m_host;
    std::map<std::string, SystemCode> m_listFailures;
    std::map<std::string, SystemCode> m_examineFailures;
};

} // namespace platform
