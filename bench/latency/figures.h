// SPDX-License-Identifier: MIT
// Medians, ranges and the Markdown lines of the latency benchmark's table.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace latency {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/** The median and the range; the largest first instead for memory, which only the first load grows. */
inline std::string spread(const std::vector<double>& values, const char* unit, int decimals = 0, bool largest = false)
{
    if (values.empty())
        return "—";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[128];
    std::snprintf(text, sizeof text, "%.*f %s (%.*f–%.*f)", decimals, largest ? *high : median(values), unit, decimals,
        *low, decimals, *high);
    return text;
}

/** A line of the table: the viewer's figures against the anchor's of the same rounds, and their ratio. */
inline std::string tableLine(const std::string& work, const std::vector<double>& viewer, const std::string& anchorName,
    const std::vector<double>& anchor, const char* unit)
{
    std::vector<double> ratios;
    for (std::size_t r = 0; r < viewer.size() && r < anchor.size(); ++r)
        ratios.push_back(viewer[r] / anchor[r]);
    if (ratios.empty())
        return "| " + work + " | — | " + anchorName + " | — | — |\n";
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    char ratio[96];
    std::snprintf(ratio, sizeof ratio, "%.2f× (%.2f–%.2f)", median(viewer) / median(anchor), *low, *high);
    return "| " + work + " | " + spread(viewer, unit) + " | " + anchorName + " | " + spread(anchor, unit) + " | "
        + ratio + " |\n";
}

} // namespace latency
