// SPDX-License-Identifier: MIT
#include "latency/playrows.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "latency/figures.h"
#include "latency/viewerwindow.h"
#include "latency/xsession.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace latency {

namespace {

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
        , m_window(x, settings.program, videos, home / "config", home / "cache")
        , m_shown(Clock::now())
    {
    }

    /** Picks the multimedia mode: the mode menu, then its fourth item. */
    void pickMultimedia()
    {
        m_window.click(28, 52);
        std::this_thread::sleep_for(milliseconds(300));
        m_window.click(56, 160);
        std::this_thread::sleep_for(milliseconds(300));
    }

    Clock::time_point shown() const { return m_shown; }

    /** Clicks a file list entry and times it until the video's colour fills the middle of the player. */
    double play(int index, unsigned long rgb)
    {
        // The player lies at (144, 88) in the window, 473 x 353; its picture sits above the transport bar.
        const int x = m_window.origin().first + 144 + 236;
        const int y = m_window.origin().second + 88 + 160;
        const std::vector<Probe> probes { { x, y, rgb }, { x - 60, y - 40, rgb }, { x + 60, y + 40, rgb } };
        const auto start = Clock::now();
        m_window.click(16 + 30, 304 + 2 + index * 13 + 6);
        const auto shown = m_x.waitFor(probes, 0, 0, 40, kTimeout);
        if (!shown) {
            m_x.saveScreen("/tmp/latency-failure.ppm");
            throw std::runtime_error("the video did not show (screen in /tmp/latency-failure.ppm)");
        }
        return millisecondsBetween(start, *shown);
    }

private:
    XSession& m_x;
    // A cache folder of its own: the engine's plugin registry is made afresh, as on a first run.
    ViewerWindow m_window;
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
