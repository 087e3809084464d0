// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

struct fuse;

namespace forms::fixtures {

/**
 * A user-space volume that shows a real folder and sleeps like a network
 * share or a spun-down disk: the first request after a quiet second waits
 * before it is answered; the requests right after it are answered at once.
 * A volume that never wakes leaves every request unread for ever.
 */
class SleepyVolume {
public:
    static constexpr std::chrono::milliseconds never { -1 };

    /** Mounts folder at mountPoint (which must exist); ready() tells whether that worked. */
    SleepyVolume(const std::string& folder, const std::string& mountPoint, std::chrono::milliseconds wakeUp);
    ~SleepyVolume();
    SleepyVolume(const SleepyVolume&) = delete;
    SleepyVolume& operator=(const SleepyVolume&) = delete;

    bool ready() const { return m_ready; }
    /** Serves requests until the volume is unmounted (another process's or thread's work). */
    void serve();

private:
    std::chrono::milliseconds m_wakeUp;
    bool m_ready = false;
    ::fuse* m_fuse = nullptr;
};

} // namespace forms::fixtures
