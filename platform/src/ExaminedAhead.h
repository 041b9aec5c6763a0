#pragma once
// Entries examined ahead on a thread of their own. The look-ups announce the
// full paths they expect to examine next, in order; where one then would call
// stat() itself, it takes what the thread found instead. The thread asks as
// the look-up would, from the folder held open or through the whole path, so
// the result is the one the look-up would have had a moment later. Where the
// look-ups catch up with the thread, they examine the entries announced after
// the one it has in hand themselves, and the two share the work.

#include "platform/FolderListings.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#ifndef _WIN32

namespace platform {

class ExaminedAhead {
public:
    ExaminedAhead();
    ~ExaminedAhead();
    ExaminedAhead(const ExaminedAhead&) = delete;
    ExaminedAhead& operator=(const ExaminedAhead&) = delete;

    /// Queues folder/name to be examined, through the folder opened once
    /// (as a kept listing examines its entries) or, byWholePath, through
    /// every link on the way; dropped while the queue is full.
    void expect(std::string_view folder, std::string_view name, bool byWholePath);
    /// Hands what expect() queued to the thread.
    void publish();
    /// Whether folder/name was announced lately and not taken yet; if so,
    /// info gets what stat() showed of it, unless the thread has not begun
    /// it: then it is the caller's to examine, and false comes back.
    [[nodiscard]] bool take(std::string_view folder, std::string_view name,
                            std::optional<EntryInfo>& info);
    /// Forgets everything announced (a new analysis begins).
    void forget();

private:
    enum State : std::uint32_t { Free, Pending, Busy, Done };
    struct Slot {
        std::string path;       // written by the look-ups only
        std::size_t nameAt = 0; // where the name begins in path
        bool byWholePath = false;
        std::uint64_t analysis = 0;    // the forget() count it was announced at
        std::optional<EntryInfo> info; // by the thread, while Busy
        std::atomic<std::uint32_t> state{Free};
    };
    // Two batches of a page in flight, and room to spare.
    static constexpr std::size_t kSlots = 1024;
    // How far past the last one taken a look-up's path is searched for:
    // announced entries the look-ups did not need (duplicates) are skipped.
    static constexpr std::size_t kWindow = 32;
    // Folders the thread keeps open, and the look-ups where they help it:
    // some besides the listings' own.
    static constexpr std::size_t kFolders = 128;

    // Folders held open to examine entries from, by path, for one analysis:
    // a folder opened in another may have been replaced since. The thread
    // and the look-ups have one each.
    struct OpenFolders {
        std::unordered_map<std::string, int> byPath;
        std::uint64_t analysis = 0;
        std::string scratch;

        OpenFolders() = default;
        OpenFolders(const OpenFolders&) = delete;
        OpenFolders& operator=(const OpenFolders&) = delete;
        ~OpenFolders() { close(); }
        void close();
    };

    void work();
    // What stat() shows of a slot's path, asked as the look-up would.
    [[nodiscard]] static std::optional<EntryInfo> examine(const Slot& slot, OpenFolders& folders);
    // Examines the first slot after index that no one has begun, as the
    // thread would; false when there is none in the window.
    bool examineNext(std::size_t index);
    // Examines candidate unless someone has begun it (false then), and
    // marks it done.
    bool examineUnbegun(Slot& candidate, OpenFolders& folders);
    [[nodiscard]] Slot& slot(std::size_t index) noexcept { return m_slots[index % kSlots]; }

    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_written = 0; // the look-ups' own
    std::size_t m_cursor = 0;  // the look-ups' own: the first not taken or passed
    std::string m_asked;       // the look-ups' own, so that take() makes no string
    std::atomic<std::size_t> m_published{0};
    std::atomic<std::size_t> m_passed{0}; // m_cursor as published: the thread skips to it
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;          // guarded by m_mutex
    std::uint64_t m_analysis = 0; // the look-ups' own: forget() counts up
    OpenFolders m_threadFolders;  // the thread's
    OpenFolders m_ownFolders;     // the look-ups'
    std::thread m_thread;
};

} // namespace platform

#endif // _WIN32
