// SPDX-License-Identifier: MIT
#include "latency/viewerwindow.h"

#include <map>
#include <stdexcept>
#include <string>

namespace latency {

namespace {

// Sets the display, the settings folder and the xcb platform; XDG_CACHE_HOME is added only when a
// cache folder is given, so otherwise the viewer keeps whatever cache folder this process's own
// environment names.
std::map<std::string, std::string> environmentOf(
    XSession& x, const std::filesystem::path& config, const std::filesystem::path& cache)
{
    std::map<std::string, std::string> environment { { "DISPLAY", x.display() }, { "XDG_CONFIG_HOME", config.string() },
        { "QT_QPA_PLATFORM", "xcb" } };
    if (!cache.empty())
        environment["XDG_CACHE_HOME"] = cache.string();
    return environment;
}

std::pair<int, int> mainWindowOrigin(XSession& x)
{
    // The title must match exactly; if no such window shows within kTimeout, the constructor
    // throws.
    const auto origin = x.windowOrigin("Pelkar Orbalux 3.0", kTimeout);
    if (!origin)
        throw std::runtime_error("the viewer's main window did not show");
    return *origin;
}

} // namespace

// m_process is declared before m_origin, so the viewer is started first and the constructor then
// blocks until its main window is found.
ViewerWindow::ViewerWindow(XSession& x, const std::filesystem::path& program, const std::filesystem::path& folder,
    const std::filesystem::path& config, const std::filesystem::path& cache)
    : m_x(x)
    , m_process({ (program / "viewer").string() }, environmentOf(x, config, cache), folder.string())
    , m_origin(mainWindowOrigin(x))
{
}

} // namespace latency
