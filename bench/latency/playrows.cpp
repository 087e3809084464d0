// SPDX-License-Identifier: MIT
#include "latency/playrows.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "latency/figures.h"
#include "latency/xsession.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace latency {

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
const milliseconds kTimeout(60000);
/** How long after the main window shows the user clicks the first video. */
const milliseconds kFirstClickAfter(3000);
/** How long the first video plays before the second is clicked. */
const milliseconds kSecondClickAfter(2000);

const char kPlayWork[] = "first video after a fresh start, clicked 3 s after the window → first frame";

/** A video of one colour, and the colour its frames show. */
struct Video {
    const char* file;
    const char* colour; ///< as the video source names it
    unsigned long rgb;
};

const Video kVideos[] = {
    { "a-red.mpg", "red", 0xff0000 },
    { "b-blue.mpg", "blue", 0x0000ff },
};

/** The videos, in the order the file list shows them, made once. */
fs::path videoFolder(const fs::path& samples)
{
    fs::path folder = samples / "videos";
    fs::create_directories(folder);
    for (const Video& video : kVideos) {
        const fs::path path = folder / video.file;
        if (fs::exists(path))
            continue;
        Process ffmpeg({ "ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           std::string("color=c=") + video.colour + ":s=320x240:d=20:r=25", "-c:v", "mpeg1video",
                           "-q:v", "2", (path.string() + ".part.mpg") },
            {});
        if (!ffmpeg.wait())
            throw std::runtime_error("ffmpeg could not make " + path.string());
        fs::rename(path.string() + ".part.mpg", path);
    }
    return folder;
}

/** A fresh viewer in multimedia mode, its disk browser on the videos. */
class Player {
public:
    Player(XSession& x, const PlayRowsSettings& settings, const fs::path& videos, const fs::path& home)
        : m_x(x)
        , m_process({ (settings.program / "viewer").string() },
              // A cache folder of its own: the engine's plugin registry is made afresh, as on a first run.
              { { "DISPLAY", x.display() }, { "XDG_CONFIG_HOME", (home / "config").string() },
                  { "XDG_CACHE_HOME", (home / "cache").string() }, { "QT_QPA_PLATFORM", "xcb" } },
              videos.string())
    {
        const auto origin = x.windowOrigin("Pelkar Orbalux 3.0", kTimeout);
        if (!origin)
            throw std::runtime_error("the viewer's main window did not show");
        m_shown = Clock::now();
        m_origin = *origin;
    }

    /** Picks the multimedia mode: the mode menu, then its fourth item. */
    void pickMultimedia()
    {
        clickWindow(28, 52);
        std::this_thread::sleep_for(milliseconds(300));
        clickWindow(56, 160);
        std::this_thread::sleep_for(milliseconds(300));
    }

    Clock::time_point shown() const { return m_shown; }

    /** Clicks a file list entry and times it until the video's colour fills the middle of the player. */
    double play(int index, unsigned long rgb)
    {
        // The player lies at (144, 88) in the window, 473 x 353; its picture sits above the transport bar.
        const int x = m_origin.first + 144 + 236;
        const int y = m_origin.second + 88 + 160;
        const std::vector<Probe> probes { { x, y, rgb }, { x - 60, y - 40, rgb }, { x + 60, y + 40, rgb } };
        const auto start = Clock::now();
        clickWindow(16 + 30, 304 + 2 + index * 13 + 6);
        const auto shown = m_x.waitFor(probes, 0, 0, 40, kTimeout);
        if (!shown) {
            m_x.saveScreen("/tmp/latency-failure.ppm");
            throw std::runtime_error("the video did not show (screen in /tmp/latency-failure.ppm)");
        }
        return millisecondsBetween(start, *shown);
    }

private:
    void clickWindow(int x, int y) { m_x.click(m_origin.first + x, m_origin.second + y); }

    XSession& m_x;
    Process m_process;
    std::pair<int, int> m_origin;
    Clock::time_point m_shown;
};

} // namespace

std::vector<std::string> measurePlayRows(const PlayRowsSettings& settings)
{
    if (std::string(kPlayWork).find(settings.rowFilter) == std::string::npos)
        return {};
    const fs::path videos = videoFolder(settings.samples);
    XSession x(kScreenWidth, kScreenHeight);
    std::vector<double> first, later;
    for (int round = 0; round < settings.rounds; ++round) {
        std::fprintf(stderr, "round %d: first and later video\n", round + 1);
        const fs::path home = fs::temp_directory_path() / ("orbalux-playrows-" + std::to_string(::getpid()));
        fs::remove_all(home);
        {
            Player player(x, settings, videos, home);
            player.pickMultimedia();
            std::this_thread::sleep_until(player.shown() + kFirstClickAfter);
            first.push_back(player.play(0, kVideos[0].rgb));
            std::this_thread::sleep_for(kSecondClickAfter);
            later.push_back(player.play(1, kVideos[1].rgb));
        }
        fs::remove_all(home);
    }
    return { tableLine(kPlayWork, first, "a later video in the same run → first frame", later, "ms") };
}

} // namespace latency
