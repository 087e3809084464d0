// SPDX-License-Identifier: MIT
// The process's peak memory, for tests that a reader takes what a file holds, not what it declares.
#pragma once

#include <sys/resource.h>

#include <functional>

#include <QtGlobal>

namespace forms::fixtures {

/**
 * How far the process's peak memory rose while work ran, in bytes. Zero when
 * the work stayed below an earlier peak, so a bound worth testing is well
 * above what the process held before.
 */
inline qint64 peakMemoryGrowth(const std::function<void()>& work)
{
    rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    work();
    rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    return qint64(after.ru_maxrss - before.ru_maxrss) * 1024; // kilobytes on Linux
}

} // namespace forms::fixtures
