#include "ExaminedAhead.h"

#include "platform/ThreadName.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Some 20 microseconds of spinning, the time of a few stat() calls.
constexpr int kSpins = 1000;

void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

ExaminedAhead::ExaminedAhead() : m_slots(std::make_unique<Slot[]>(kSlots)) {
    m_thread = std::thread([this] {
        nameThisThread("quendal-stat");
        work();
    });
}

ExaminedAhead::~ExaminedAhead() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void ExaminedAhead::OpenFolders::close() {
    for (const auto& [path, fd] : byPath)
        ::close(fd);
    byPath.clear();
}

void ExaminedAhead::expect(std::string_view folder, std::string_view name, bool byWholePath) {
    Slot& next = slot(m_written);
    // The slot's last path was announced kSlots ago: reuse it unless the
    // thread is examining it right now.
    std::uint32_t state = next.state.load(std::memory_order_acquire);
    if (state == Busy || (state == Pending && !next.state.compare_exchange_strong(
                                                  state, Free, std::memory_order_acquire)))
        return;
    joinPathInto(next.path, folder, name);
    next.nameAt = next.path.size() - name.size();
    next.byWholePath = byWholePath;
    next.analysis = m_analysis;
    next.info.reset();
    next.state.store(Pending, std::memory_order_release);
    ++m_written;
    m_cursor = std::max(m_cursor, m_written > kSlots ? m_written - kSlots : 0);
}

void ExaminedAhead::publish() {
    {
        const std::lock_guard lock(m_mutex);
        m_published.store(m_written, std::memory_order_release);
        m_passed.store(m_cursor, std::memory_order_relaxed);
    }
    m_wake.notify_one();
}

bool ExaminedAhead::take(std::string_view folder, std::string_view name,
                         std::optional<EntryInfo>& info) {
    joinPathInto(m_asked, folder, name);
    const std::size_t end = std::min(m_written, m_cursor + kWindow);
    for (std::size_t i = m_cursor; i < end; ++i) {
        Slot& candidate = slot(i);
        if (candidate.path != m_asked)
            continue;
        std::uint32_t state = candidate.state.load(std::memory_order_acquire);
        if (state == Free) // taken before: the same file named twice
            continue;
        m_cursor = i + 1;
        if (state == Pending &&
            candidate.state.compare_exchange_strong(state, Free, std::memory_order_acquire))
            return false; // not begun: quicker done here than waited for
        // The thread has it in hand, a few microseconds from done: a system
        // call to wait would cost more than the wait itself. Where the
        // look-ups came up with the thread, they examine the entries after
        // it meanwhile, and the two share the work.
        for (int spins = 0; (state = candidate.state.load(std::memory_order_acquire)) == Busy;
             ++spins) {
            if (examineNext(i))
                spins = 0;
            else if (spins < kSpins)
                pause();
            else
                std::this_thread::yield();
        }
        info = candidate.info;
        candidate.state.store(Free, std::memory_order_relaxed);
        return true;
    }
    return false;
}

void ExaminedAhead::forget() {
    ++m_analysis;
    m_cursor = m_written;
    publish();
}

bool ExaminedAhead::examineNext(std::size_t index) {
    const std::size_t end = std::min(m_written, index + 1 + kWindow);
    for (std::size_t i = index + 1; i < end; ++i) {
        if (examineUnbegun(slot(i), m_ownFolders))
            return true;
    }
    return false;
}

bool ExaminedAhead::examineUnbegun(Slot& candidate, OpenFolders& folders) {
    std::uint32_t state = Pending;
    if (!candidate.state.compare_exchange_strong(state, Busy, std::memory_order_acquire))
        return false;
    candidate.info = examine(candidate, folders);
    candidate.state.store(Done, std::memory_order_release);
    return true;
}

std::optional<EntryInfo> ExaminedAhead::examine(const Slot& slot, OpenFolders& folders) {
    if (slot.byWholePath)
        return statPath(slot.path);
    // From the folder held open, as a kept listing examines its entries: the
    // whole path would walk every folder on the way each time.
    if (slot.analysis != folders.analysis) {
        folders.close();
        folders.analysis = slot.analysis;
    }
    folders.scratch.assign(slot.path, 0, slot.nameAt);
    auto folder = folders.byPath.find(folders.scratch);
    if (folder == folders.byPath.end()) {
        if (folders.byPath.size() >= kFolders)
            folders.close();
        const int fd = ::open(folders.scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return statPath(slot.path);
        folder = folders.byPath.emplace(folders.scratch, fd).first;
    }
    return statAt(folder->second, slot.path.c_str() + slot.nameAt);
}

void ExaminedAhead::work() {
    std::size_t next = 0;
    for (;;) {
        std::size_t published = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] {
                published = m_published.load(std::memory_order_acquire);
                return m_stop || published > next;
            });
            if (m_stop)
                return;
            next = std::max(next, m_passed.load(std::memory_order_relaxed));
        }
        for (; next < published; ++next)
            (void)examineUnbegun(slot(next), m_threadFolders);
    }
}

} // namespace platform
