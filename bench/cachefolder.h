// SPDX-License-Identifier: MIT
// Where the benchmarks keep sample files too big to make on every run.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace bench {

/** The folder name in the user's cache ($XDG_CACHE_HOME, else ~/.cache), made if missing. */
inline std::filesystem::path cacheFolder(const char* name)
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path folder
        = cache && *cache ? std::filesystem::path(cache) : std::filesystem::path(home ? home : "/tmp") / ".cache";
    folder /= name;
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace bench
