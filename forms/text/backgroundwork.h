// SPDX-License-Identifier: MIT
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace forms {

/**
 * Lowers the calling thread's priority, so that on a busy machine the
 * window's thread runs first and the view keeps answering while a second
 * thread reads a large file for it.
 * @note On Linux a thread's nice value is its own: no other thread changes.
 */
inline void runBehindTheWindow()
{
    constexpr int kLower = 10;
    constexpr int kLowest = 19;
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, self, std::min(current + kLower, kLowest));
}

} // namespace forms
