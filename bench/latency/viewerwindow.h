// SPDX-License-Identifier: MIT
// The viewer started on the latency benchmark's X server, found by its main
// window, which every row clicks at points of its own.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <utility>

#include "latency/xsession.h"

namespace latency {

/** The viewer on a session with a settings folder of its own, its disk browser on a folder. */
class ViewerWindow {
public:
    /**
     * Starts the viewer and waits until its main window shows.
     * @param cache when set, a cache folder of its own too (made afresh, as on a first run)
     */
    ViewerWindow(XSession& x, const std::filesystem::path& program, const std::filesystem::path& folder,
        const std::filesystem::path& config, const std::filesystem::path& cache = {});

    pid_t pid() const { return m_process.pid(); }
    /** The top-left corner of the main window on the screen. */
    std::pair<int, int> origin() const { return m_origin; }
    /** Clicks the point (x, y) of the main window. */
    void click(int x, int y) { m_x.click(m_origin.first + x, m_origin.second + y); }

private:
    XSession& m_x;
    Process m_process;
    std::pair<int, int> m_origin;
};

} // namespace latency
