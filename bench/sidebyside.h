// SPDX-License-Identifier: MIT
// Timing LoadPicture side by side with a reference decode of the same file.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include <QString>

#include "pictures/loadpicture.h"

namespace bench {

/** Seconds that work took; ok turns false when it failed. */
inline double secondsOf(const std::function<bool()>& work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/**
 * Times the reference and LoadPicture alternately, each going first every
 * other iteration, so that a busy machine slows both alike. The iteration
 * time is LoadPicture's; the counters give both means and their ratio.
 */
inline void sideBySide(benchmark::State& state, const std::function<bool()>& reference, const QString& path,
    const std::string& referenceName = "reference")
{
    const auto load = [&path] { return !forms::LoadPicture(path).isNull(); };
    double referenceTotal = 0;
    double loadTotal = 0;
    bool ok = true;
    bool referenceFirst = true;
    for (auto _ : state) {
        double loadSeconds = 0;
        if (referenceFirst) {
            referenceTotal += secondsOf(reference, ok);
            loadSeconds = secondsOf(load, ok);
        } else {
            loadSeconds = secondsOf(load, ok);
            referenceTotal += secondsOf(reference, ok);
        }
        loadTotal += loadSeconds;
        state.SetIterationTime(loadSeconds);
        referenceFirst = !referenceFirst;
    }
    if (!ok) {
        state.SkipWithError("a decode failed");
        return;
    }
    const auto iterations = double(state.iterations());
    state.counters[referenceName + "_ms"] = referenceTotal / iterations * 1000;
    state.counters["loadpicture_ms"] = loadTotal / iterations * 1000;
    state.counters["ratio"] = loadTotal / referenceTotal;
}

} // namespace bench
