#pragma once
// Runs a step once: after a time at the latest, or when the object goes,
// whichever comes first. A test that holds a server silent ends the
// silence this way, so that a call that would wait for it as long as it
// lasts is seen to, rather than hang the test.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qs::test {

class TimedRelease {
public:
    TimedRelease(std::chrono::milliseconds atTheLatest, std::function<void()> step) : m_step(std::move(step)) {
        m_thread = std::thread([this, atTheLatest] {
            std::unique_lock lock(m_lock);
            m_done.wait_for(lock, atTheLatest, [this] { return m_over; });
            m_step();
        });
    }
    ~TimedRelease() {
        {
            std::lock_guard guard(m_lock);
            m_over = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    TimedRelease(const TimedRelease&) = delete;
    TimedRelease& operator=(const TimedRelease&) = delete;

private:
    std::function<void()> m_step;
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_thread;
};

}  // namespace qs::test
