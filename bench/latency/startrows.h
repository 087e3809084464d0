// SPDX-License-Identifier: MIT
// The latency benchmark's rows about starting and browsing: the start page
// and the idle memory against a bare web view, entering a large folder
// against ls -f, both unchanged since the viewer last showed it and just
// changed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace latency {

struct StartRowsSettings {
    int rounds = 5;
    double pauseSeconds = 4;
    std::string rowFilter; ///< only the rows whose work contains it
    std::filesystem::path program; ///< the folder of the viewer and its start page
    std::filesystem::path bareWeb; ///< the bare web view program
    std::filesystem::path samples; ///< where the large folder is made once
};

/** The Markdown lines of the rows the filter selects, measured interleaved on a private X server of their own. */
std::vector<std::string> measureStartRows(const StartRowsSettings& settings);

} // namespace latency
