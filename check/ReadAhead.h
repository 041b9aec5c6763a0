#pragma once
// Reading the next pages of a run on threads of their own, a few pages ahead
// of the analysis, which stays on the main thread: opening and reading a
// page needs nothing the analysis keeps, and for a site of small pages it is
// most of the system calls.

#include "analysis/PageScan.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace check {

/// For the life of a reading thread: names it "quendal-read" where the host
/// shows thread names (top, perf), so that the reading is told apart from
/// the analysis, and at its end frees the buffer readPageAhead read into.
class ReadingThread {
public:
    ReadingThread() noexcept;
    ~ReadingThread() { freeBuffer(); }
    ReadingThread(const ReadingThread&) = delete;
    ReadingThread& operator=(const ReadingThread&) = delete;

    /// Frees the calling thread's buffer, if readPageAhead made one.
    static void freeBuffer() noexcept;
};

/// Runs read(i) for i = 0 … count - 1 on `threads` threads of its own, at
/// most kAhead items beyond the last one taken, and hands the results out
/// in order. Each item is read whole by one thread, and taken in item order,
/// so what the caller does with them does not depend on the number of
/// threads; with none, take() reads the item itself, and so it does an item
/// no thread has begun yet when it is asked for.
template <typename Result> class ReadAhead {
public:
    static constexpr std::size_t kAhead = 16;

    ReadAhead(std::size_t count, unsigned threads, std::function<Result(std::size_t)> read)
        : m_read(std::move(read)), m_count(count), m_slots(threads > 0 ? count : 0) {
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([this] {
                const ReadingThread reading;
                work();
            });
    }

    ~ReadAhead() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
        // Without threads of its own, take() read on this one.
        ReadingThread::freeBuffer();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    /// Item i as read; rethrows what reading it threw. Items are taken in
    /// order, each once.
    Result take(std::size_t i) {
        if (m_threads.empty())
            return m_read(i);
        std::unique_lock lock(m_mutex);
        if (!m_slots[i].ready && m_next == i) {
            // No reader has begun it: read here rather than wait, so that
            // the readers and the caller share the reading as they can.
            m_next = i + 1;
            m_taken = i + 1;
            lock.unlock();
            m_changed.notify_all(); // room for the readers
            return m_read(i);
        }
        if (!m_slots[i].ready) {
            m_changed.notify_all(); // the readers may wait for room
            m_changed.wait(lock, [&] { return m_slots[i].ready; });
        }
        m_taken = i + 1;
        Slot slot = std::move(m_slots[i]);
        lock.unlock();
        // Woken for half the window at once, the readers do not wake for every page.
        if (m_taken % (kAhead / 2) == 0)
            m_changed.notify_all();
        if (slot.error)
            std::rethrow_exception(slot.error);
        return std::move(slot.result);
    }

private:
    struct Slot {
        Result result{};
        std::exception_ptr error;
        bool ready = false;
    };

    void work() {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(
                    lock, [&] { return m_stop || m_next == m_count || m_next < m_taken + kAhead; });
                if (m_stop || m_next == m_count)
                    return;
                i = m_next++;
            }
            Slot slot;
            try {
                slot.result = m_read(i);
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.ready = true;
            {
                const std::lock_guard lock(m_mutex);
                m_slots[i] = std::move(slot);
            }
            m_changed.notify_all();
        }
    }

    std::function<Result(std::size_t)> m_read;
    std::size_t m_count;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    std::size_t m_next = 0;  ///< the next item a thread reads
    std::size_t m_taken = 0; ///< items taken so far
    bool m_stop = false;
    std::vector<std::thread>
        m_threads; ///< last, so that they start when everything they use is there
};

/// Looks the page at fullPath up and opens it as its analysis would
/// (a full path: this runs while the analysis may change the current
/// directory), and reads up to upTo of its bytes now. The reader given
/// gives the page's bytes as fs.openForReading's reader would, from memory
/// first and then from the open file; what opening or reading threw is
/// thrown by its first read() that reaches it, so the analysis fails where
/// and as it would have without reading ahead. Never throws itself.
[[nodiscard]] analysis::PageAhead readPageAhead(platform::FileSystem& fs,
                                                const std::string& fullPath, std::size_t upTo);

/// How many threads read pages ahead: the QUENDAL_THREADS environment
/// variable less the main thread, when it holds a number (1 reads every
/// page on the main thread), else one per processor less keptForMain
/// (still one at least); never more than most.
[[nodiscard]] unsigned readingThreads(unsigned most, unsigned keptForMain = 0);

} // namespace check
