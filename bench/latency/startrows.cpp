// SPDX-License-Identifier: MIT
#include "latency/startrows.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include "latency/figures.h"
#include "latency/viewerwindow.h"
#include "latency/xsession.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace latency {

namespace {

/** The main window is centred on the screen; its start page lies at (136, 80) in it, 489 x 369. */
constexpr int kWindowLeft = (kScreenWidth - 640) / 2;
constexpr int kWindowTop = (kScreenHeight - 480) / 2;
constexpr int kPageLeft = kWindowLeft + 136;
constexpr int kPageTop = kWindowTop + 80;
constexpr int kPageWidth = 489;
constexpr int kPageHeight = 369;
/** The splash's own time before it hands over to the main window. */
constexpr double kSplashMilliseconds = 2500;
/** When after its start a program's memory is taken as idle. */
constexpr milliseconds kIdleAfter(8000);

const char kStartWork[] = "exec → start page on screen, minus the splash's 2.5 s";
const char kFolderWork[] = "double-click into a folder of 100,000 files, unchanged since last shown → first rows";
const char kChangedFolderWork[] = "double-click into a folder of 100,000 files, just changed → first rows";
const char kMemoryWork[] = "idle PSS of the whole process tree, 8 s after start";

/** Page points whose colours, once the page is drawn, tell it is on screen: the header's, and the body's. */
const std::pair<int, int> kPagePoints[] = { { 10, 5 }, { 470, 5 }, { 240, 60 }, { 470, 200 } };

void pause(const StartRowsSettings& settings)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(settings.pauseSeconds));
}

std::vector<std::string> bareWebCommand(const StartRowsSettings& settings)
{
    return { settings.bareWeb.string(), (settings.program / "Hlavne.htm").string(), std::to_string(kPageLeft),
        std::to_string(kPageTop), std::to_string(kPageWidth), std::to_string(kPageHeight) };
}

std::map<std::string, std::string> bareWebEnvironment(XSession& x)
{
    // This program itself runs offscreen; the ones it starts must not.
    return { { "DISPLAY", x.display() }, { "QT_QPA_PLATFORM", "xcb" } };
}

/** The page's colours at kPagePoints, read from the bare web view once it has long settled. */
std::vector<Probe> pageProbes(XSession& x, const StartRowsSettings& settings)
{
    Process bare(bareWebCommand(settings), bareWebEnvironment(x));
    std::this_thread::sleep_for(milliseconds(8000));
    std::vector<Probe> probes;
    for (const auto& [left, top] : kPagePoints)
        probes.push_back({ kPageLeft + left, kPageTop + top, x.colourAt(kPageLeft + left, kPageTop + top) });
    // The header is dark blue: black there means the page never showed.
    if (probes.front().rgb == 0) {
        x.saveScreen("/tmp/latency-failure.ppm");
        throw std::runtime_error("the bare web view did not show the start page (screen in /tmp/latency-failure.ppm)");
    }
    return probes;
}

struct StartFigures {
    std::vector<double> viewerPage, barePage, viewerPss, barePss;
};

/** Starts a program, times exec → the page's probes, takes its tree's PSS once idle, and ends it. */
void startTrial(XSession& x, const std::vector<Probe>& probes, const std::vector<std::string>& command,
    const std::map<std::string, std::string>& environment, double splash, std::vector<double>& page,
    std::vector<double>& pss)
{
    const auto start = Clock::now();
    Process program(command, environment, fs::temp_directory_path().string());
    const auto shown = x.waitFor(probes, 0, 0, 8, kTimeout);
    if (!shown) {
        x.saveScreen("/tmp/latency-failure.ppm");
        throw std::runtime_error(command[0] + " did not show the start page (screen in /tmp/latency-failure.ppm)");
    }
    page.push_back(millisecondsBetween(start, *shown) - splash);
    std::this_thread::sleep_until(start + kIdleAfter);
    pss.push_back(treePssMegabytes(program.pid()));
}

StartFigures measureStart(const StartRowsSettings& settings, const fs::path& config)
{
    XSession x(kScreenWidth, kScreenHeight);
    const std::vector<Probe> probes = pageProbes(x, settings);
    const std::map<std::string, std::string> viewerEnvironment { { "DISPLAY", x.display() },
        { "XDG_CONFIG_HOME", config.string() }, { "QT_QPA_PLATFORM", "xcb" } };
    StartFigures figures;
    for (int round = 0; round < settings.rounds; ++round) {
        std::fprintf(stderr, "round %d: start page\n", round + 1);
        for (int turn = 0; turn < 2; ++turn) {
            pause(settings);
            if ((turn == 0) == (round % 2 == 0))
                startTrial(x, probes, { (settings.program / "viewer").string() }, viewerEnvironment,
                    kSplashMilliseconds, figures.viewerPage, figures.viewerPss);
            else
                startTrial(
                    x, probes, bareWebCommand(settings), bareWebEnvironment(x), 0, figures.barePage, figures.barePss);
        }
    }
    return figures;
}

// --- the large folder -----------------------------------------------------------------------------

/** A folder holding only the subfolder "big" of 100,000 empty pictures (and a marker file); made once. */
fs::path largeFolderParent(const fs::path& samples)
{
    fs::path parent = samples / "folders";
    const fs::path big = parent / "big";
    if (fs::exists(big / "done"))
        return parent;
    std::fprintf(stderr, "making %s...\n", big.c_str());
    fs::create_directories(big);
    char name[32];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(name, sizeof name, "photo-%06d.jpg", (i * 7919) % 100000);
        std::ofstream(big / name).flush();
    }
    // Made last, so that a folder half made by an interrupted run is made again; the viewer lists it too.
    std::ofstream(big / "done").flush();
    return parent;
}

/** The viewer on the session, its disk browser open on the parent of the large folder. */
class Browser {
public:
    Browser(XSession& x, const StartRowsSettings& settings, const fs::path& parent, const fs::path& config)
        : m_x(x)
        , m_window(x, settings.program, parent, config)
    {
        std::this_thread::sleep_for(milliseconds(1000));
        findOpenRow();
    }

    /** Double-clicks the subfolder under the open folder and times it until the file list's first row shows. */
    double enterLargeFolder()
    {
        const int y = m_openBottom + m_rowHeight / 2 + 1;
        const auto start = Clock::now();
        doubleClick(y);
        const auto shown = waitUntil([this] { return firstFileShows(); }, kTimeout);
        if (!shown) {
            m_x.saveScreen("/tmp/latency-failure.ppm");
            throw std::runtime_error("the large folder's files did not show (screen in /tmp/latency-failure.ppm)");
        }
        return millisecondsBetween(start, *shown);
    }

    /** Double-clicks the parent again, whose file list is empty. */
    void leave()
    {
        doubleClick(m_openBottom - m_rowHeight / 2);
        if (!waitUntil([this] { return !firstFileShows(); }, kTimeout)) {
            m_x.saveScreen("/tmp/latency-failure.ppm");
            throw std::runtime_error(
                "the large folder's parent did not show again (screen in /tmp/latency-failure.ppm)");
        }
    }

private:
    /** Dir1 lies at (16, 144) in the window, File1 at (16, 304); both 105 wide. */
    int listX() const { return m_window.origin().first + 16 + 95; }

    /** The open folder is the current, highlighted row of the folder list: its rows are found from it. */
    void findOpenRow()
    {
        int top = -1;
        for (int y = m_window.origin().second + 146; y < m_window.origin().second + 298; ++y) {
            const bool lit = highlighted(y);
            if (lit && top < 0)
                top = y;
            if (!lit && top >= 0) {
                m_openBottom = y - 1;
                m_rowHeight = y - top;
                return;
            }
        }
        m_x.saveScreen("/tmp/latency-failure.ppm");
        throw std::runtime_error("no open folder in the folder list (screen in /tmp/latency-failure.ppm)");
    }

    /** Whether the row at screen height y is the highlighted one: the highlight's blue, beside any text. */
    bool highlighted(int y)
    {
        for (int x = listX() - 10; x < listX() + 8; ++x) {
            const unsigned long rgb = m_x.colourAt(x, y);
            if (((rgb >> 16) & 0xff) < 120 && (rgb & 0xff) > 160)
                return true;
        }
        return false;
    }

    bool firstFileShows()
    {
        return m_x.hasInk(m_window.origin().first + 16 + 4, m_window.origin().second + 304 + 3, 80, 10);
    }

    void doubleClick(int y)
    {
        m_x.click(listX() - 20, y);
        m_x.click(listX() - 20, y);
    }

    XSession& m_x;
    ViewerWindow m_window;
    int m_openBottom = 0;
    int m_rowHeight = 0;
};

struct FolderFigures {
    std::vector<double> viewer, ls;
};

/** Adds and removes a file in folder, so its times are those of a change made just now. */
void changeFolder(const fs::path& folder)
{
    const fs::path marker = folder / ".latency-change";
    std::ofstream(marker).put('x');
    fs::remove(marker);
}

/** Times entering the large folder against ls -f; with changed, each one just after the folder changed. */
FolderFigures measureFolder(const StartRowsSettings& settings, const fs::path& config, bool changed)
{
    const fs::path parent = largeFolderParent(settings.samples);
    XSession x(kScreenWidth, kScreenHeight);
    Browser browser(x, settings, parent, config);
    FolderFigures figures;
    for (int round = 0; round < settings.rounds; ++round) {
        std::fprintf(stderr, "round %d: large folder\n", round + 1);
        for (int turn = 0; turn < 2; ++turn) {
            pause(settings);
            if (changed)
                changeFolder(parent / "big");
            if ((turn == 0) == (round % 2 == 0)) {
                figures.viewer.push_back(browser.enterLargeFolder());
                browser.leave();
                continue;
            }
            const auto start = Clock::now();
            Process ls({ "ls", "-f", (parent / "big").string() }, {});
            if (!ls.wait())
                throw std::runtime_error("ls failed");
            figures.ls.push_back(millisecondsBetween(start, Clock::now()));
        }
    }
    return figures;
}

bool selected(const StartRowsSettings& settings, const char* work)
{
    return std::string(work).find(settings.rowFilter) != std::string::npos;
}

} // namespace

std::vector<std::string> measureStartRows(const StartRowsSettings& settings)
{
    std::vector<std::string> lines;
    const fs::path config = fs::temp_directory_path() / ("orbalux-startrows-" + std::to_string(::getpid()));
    fs::create_directories(config);
    if (selected(settings, kStartWork) || selected(settings, kMemoryWork)) {
        const StartFigures start = measureStart(settings, config);
        lines.push_back(
            tableLine(kStartWork, start.viewerPage, "bare web view, exec → same page", start.barePage, "ms"));
        lines.push_back(tableLine(kMemoryWork, start.viewerPss, "bare web view's tree", start.barePss, "MB"));
    }
    for (const auto& [work, changed] : { std::pair { kFolderWork, false }, std::pair { kChangedFolderWork, true } }) {
        if (!selected(settings, work))
            continue;
        const FolderFigures folder = measureFolder(settings, config, changed);
        lines.push_back(tableLine(work, folder.viewer, "`ls -f` of the same folder", folder.ls, "ms"));
    }
    fs::remove_all(config);
    return lines;
}

} // namespace latency
