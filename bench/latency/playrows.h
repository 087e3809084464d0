// SPDX-License-Identifier: MIT
// The latency benchmark's row about playing: the first video after a fresh
// start against a later video in the same run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace latency {

struct PlayRowsSettings {
    int rounds = 5;
    std::string rowFilter; ///< only the rows whose work contains it
    std::filesystem::path program; ///< the folder of the viewer
    std::filesystem::path samples; ///< where the videos are made once
};

/** The Markdown lines of the rows the filter selects, measured on a private X server of their own. */
std::vector<std::string> measurePlayRows(const PlayRowsSettings& settings);

} // namespace latency
