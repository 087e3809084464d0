// SPDX-License-Identifier: MIT
// What a user feels: from a click to the pixels on the screen, in the real
// viewer on a private X server, side by side with anchor programs doing the
// same work (another viewer started on the file, a decoder, ls -f, a bare web
// view; the rows about starting and folders are in latency/startrows), or
// with the viewer itself on a twin of the file (a picture tagged with a colour
// profile against the same picture untagged). One run interleaves the two,
// each round in turn going first, and leaves the machine idle for some
// seconds before every click, as a person looking at a picture does. It
// prints medians, min–max and ratios as a Markdown table.
//
// Run a Release build by hand (needs Xvfb, feh, djpeg and ls):
//   latency_bench [--rounds N] [--pause SECONDS] [--rows TEXT] [--program FOLDER]
// Samples are made once into $XDG_CACHE_HOME/orbalux-latency (the 600 MP
// JPEG takes a minute). To add a row, add a sample and a line to kRows.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "cachefolder.h"
#include "latency/figures.h"
#include "latency/playrows.h"
#include "latency/startrows.h"
#include "latency/viewerwindow.h"
#include "latency/xsession.h"
#include "photo.h"
#include "taggedpictures.h"

namespace fs = std::filesystem;
namespace tagged = forms::fixtures::tagged;
using namespace latency;
using std::chrono::milliseconds;

namespace {

// --- samples --------------------------------------------------------------------------------------

/**
 * Points whose colours tell that a picture is on screen: in the viewer, of
 * the picture from its top-left; for an anchor, of the screen, away from the
 * viewer's window, so that they show black until the anchor draws.
 */
const std::pair<int, int> kProbePoints[] = { { 20, 20 }, { 300, 30 }, { 30, 250 }, { 250, 200 } };

/** A picture's colour at a point of its own. */
using Colours = std::function<QRgb(int x, int y)>;

/** How far a probe's colour may stray where its colours come from another decoder or a colour field. */
constexpr int kTolerance = 24;
/** ... where they are the viewer's own decoder's numbers, converted as the viewer converts them. */
constexpr int kExactTolerance = 4;

/** A file the rows open, and how to know its colours. */
struct Sample {
    std::string file; ///< its name in the samples folder; the folder lists them in this order
    QSize size;
    std::function<void(const fs::path&)> make;
    std::function<Colours(const fs::path&)> colours;
    int tolerance = kTolerance; ///< how far each channel may stray from colours
};

/** The probes of screen points that show a picture whose (0, 0) lies at origin. */
std::vector<Probe> probesAt(const Colours& colours, std::pair<int, int> origin, bool pointsOfPicture)
{
    std::vector<Probe> probes;
    for (const auto& [x, y] : kProbePoints) {
        const int screenX = pointsOfPicture ? origin.first + x : x;
        const int screenY = pointsOfPicture ? origin.second + y : y;
        probes.push_back({ screenX, screenY, colours(screenX - origin.first, screenY - origin.second) & 0xffffffu });
    }
    return probes;
}

Colours decodedColours(const fs::path& path)
{
    const auto image = std::make_shared<QImage>(QString::fromStdString(path.string()));
    return [image](int x, int y) { return image->pixel(x, y); };
}

/**
 * The colours an sRGB screen shows for a JPEG tagged Display P3: its decoded
 * numbers converted by Little CMS, around the probes only (the whole
 * picture would take seconds). The bench's X server carries no screen
 * profile, which the viewer takes for sRGB.
 */
Colours p3ColoursOnSrgb(const fs::path& path)
{
    constexpr int kAroundProbes = 512;
    const QImage numbers = QImage(QString::fromStdString(path.string())).copy(0, 0, kAroundProbes, kAroundProbes);
    const auto shown = std::make_shared<QImage>(tagged::lcmsConverted(numbers, tagged::displayP3(), {}, false));
    if (shown->isNull())
        throw std::runtime_error("Little CMS could not convert " + path.string());
    return [shown](int x, int y) { return shown->pixel(x, y); };
}

/** The same 6000 × 4000 photo as a JPEG, with its numbers meant in profile (empty: untagged, sRGB). */
void writeTwin(const fs::path& path, const QByteArray& profile)
{
    const QByteArray jpeg = tagged::jpegOf(bench::photo(6000, 4000), profile, false);
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
        throw std::runtime_error("cannot write " + path.string());
}

void write(const QImage& image, const fs::path& path, const char* format)
{
    QImageWriter writer(QString::fromStdString(path.string()), format);
    writer.setQuality(90);
    if (!writer.write(image))
        throw std::runtime_error("cannot write " + path.string());
}

/** A picture from its colour field, streamed to cjpeg: too large for any image library to hold. */
void makeHugeJpeg(const fs::path& path, int width, int height)
{
    std::fprintf(stderr, "making %s (%d x %d) with cjpeg...\n", path.c_str(), width, height);
    const std::string command = "cjpeg -quality 90 -outfile '" + path.string() + ".part'";
    std::FILE* cjpeg = ::popen(command.c_str(), "w");
    if (!cjpeg)
        throw std::runtime_error("cannot start cjpeg");
    std::fprintf(cjpeg, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    quint32 seed = 0x9e3779b9;
    for (int y = 0; y < height; ++y) {
        bench::fieldRow(y, width, height, seed, row.data());
        std::fwrite(row.data(), 1, row.size(), cjpeg);
    }
    if (::pclose(cjpeg) != 0)
        throw std::runtime_error("cjpeg failed");
    fs::rename(path.string() + ".part", path);
}

const Sample kBlank { "a-blank.png", QSize(640, 480),
    [](const fs::path& path) {
        QImage black(640, 480, QImage::Format_RGB32);
        black.fill(Qt::black);
        write(black, path, "png");
    },
    [](const fs::path&) { return [](int, int) { return QRgb(0); }; }, kExactTolerance };

const Sample kSamples[] = {
    kBlank,
    { "b-photo.jpg", QSize(6000, 4000), [](const fs::path& path) { write(bench::photo(6000, 4000), path, "jpeg"); },
        decodedColours },
    { "c-photo.png", QSize(6000, 4000), [](const fs::path& path) { write(bench::photo(6000, 4000), path, "png"); },
        decodedColours },
    { "d-huge.jpg", QSize(30000, 20000), [](const fs::path& path) { makeHugeJpeg(path, 30000, 20000); },
        [](const fs::path&) { return [](int x, int y) { return bench::field(x, y, 30000, 20000); }; } },
    { "e-photo-p3.jpg", QSize(6000, 4000), [](const fs::path& path) { writeTwin(path, tagged::displayP3()); },
        p3ColoursOnSrgb, kExactTolerance },
    { "f-photo-untagged.jpg", QSize(6000, 4000), [](const fs::path& path) { writeTwin(path, {}); }, decodedColours,
        kExactTolerance },
};

int entryOf(const std::string& file)
{
    for (std::size_t i = 0; i < std::size(kSamples); ++i) {
        if (kSamples[i].file == file)
            return int(i);
    }
    throw std::logic_error("no sample " + file);
}

fs::path samplesFolder()
{
    fs::path folder = bench::cacheFolder("orbalux-latency");
    for (const Sample& sample : kSamples) {
        if (!fs::exists(folder / sample.file))
            sample.make(folder / sample.file);
    }
    return folder;
}

/** A sample's colours, worked out once. */
const Colours& coloursOf(const fs::path& samples, const std::string& file)
{
    static std::map<std::string, Colours> known;
    auto found = known.find(file);
    if (found == known.end())
        found = known.emplace(file, kSamples[entryOf(file)].colours(samples / file)).first;
    return found->second;
}

// --- the viewer and the anchors -------------------------------------------------------------------

/** The viewer running on the session, in pictures mode, its disk browser on the samples folder. */
class Viewer {
public:
    Viewer(XSession& x, const fs::path& program, const fs::path& samples, const fs::path& config)
        : m_window(x, program, samples, config)
    {
        // The mode menu, then its first item: pictures.
        m_window.click(28, 52);
        std::this_thread::sleep_for(milliseconds(500));
        m_window.click(56, 88);
        std::this_thread::sleep_for(milliseconds(500));
    }

    pid_t pid() const { return m_window.pid(); }
    /** Where the picture's (0, 0) lies on the screen: the picture panel's (8, 8). */
    std::pair<int, int> pictureOrigin() const
    {
        return { m_window.origin().first + 144, m_window.origin().second + 88 };
    }
    /** Clicks an entry of the disk browser's file list, counted from the top. */
    void clickEntry(int index) { m_window.click(16 + 30, 304 + 2 + index * kEntryHeight + kEntryHeight / 2); }

private:
    static constexpr int kEntryHeight = 13;

    ViewerWindow m_window;
};

/**
 * A program doing the same work as the viewer, started afresh for each
 * trial; or the viewer itself clicking a twin of the row's sample.
 */
struct Anchor {
    std::string name;
    std::function<std::vector<std::string>(const std::string& file)> command;
    /**
     * Where it shows a picture's (0, 0) on the screen; nothing for a program
     * that shows none (a decoder), whose time ends when it exits.
     */
    std::function<std::optional<std::pair<int, int>>(QSize picture)> origin;
    std::string twin; ///< set: no program, the viewer clicks this sample instead
};

const Anchor kFeh {
    "feh, exec → same pixels",
    [](const std::string& file) {
        return std::vector<std::string> { "feh", "--geometry", "1280x1024+0+0", "--borderless", "--image-bg", "black",
            file };
    },
    // Unscaled, in the middle of its screen-sized window.
    [](QSize picture) {
        return std::optional(
            std::pair { (kScreenWidth - picture.width()) / 2, (kScreenHeight - picture.height()) / 2 });
    },
    {},
};
const Anchor kDjpeg {
    "djpeg, exec → whole picture decoded",
    [](const std::string& file) {
        return std::vector<std::string> { "djpeg", "-outfile", "/dev/null", file };
    },
    [](QSize) { return std::optional<std::pair<int, int>>(); },
    {},
};
const Anchor kUntaggedTwin {
    "the same JPEG untagged, in the viewer",
    {},
    {},
    "f-photo-untagged.jpg",
};

/** One line of the table: a click on a sample in the viewer against an anchor program on it. */
struct Row {
    std::string work;
    std::string sample;
    const Anchor* anchor;
};

const Row kRows[] = {
    { "click on a 6000×4000 JPEG → its pixels on screen", "b-photo.jpg", &kFeh },
    { "click on a 6000×4000 PNG → its pixels on screen", "c-photo.png", &kFeh },
    { "click on a 30000×20000 JPEG → its pixels on screen", "d-huge.jpg", &kDjpeg },
    { "click on a 6000×4000 Display P3 JPEG → its converted pixels on screen", "e-photo-p3.jpg", &kUntaggedTwin },
};

// --- trials ---------------------------------------------------------------------------------------

struct Settings {
    int rounds = 5;
    double pauseSeconds = 4;
    std::string rowFilter;
    fs::path program = ORBALUX_PROGRAM_DIR;
};

struct Figures {
    std::vector<double> viewer, anchor, kept, peak, anchorMemory;
};

/**
 * A row against a twin times the twin's own pixels: the probes must see
 * the two apart (a tagged picture's converted colours from its numbers as
 * they are), or the row would stop the clock before the conversion is done.
 */
void checkProbesTellApart(const std::string& sample, const std::string& twin, const fs::path& samples)
{
    const std::vector<Probe> ours = probesAt(coloursOf(samples, sample), { 0, 0 }, true);
    const std::vector<Probe> theirs = probesAt(coloursOf(samples, twin), { 0, 0 }, true);
    int farthest = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        for (int shift : { 0, 8, 16 }) {
            const auto channel = [shift](unsigned long rgb) { return int((rgb >> shift) & 0xff); };
            farthest = std::max(farthest, std::abs(channel(ours[i].rgb) - channel(theirs[i].rgb)));
        }
    }
    if (farthest <= kSamples[entryOf(sample)].tolerance)
        throw std::runtime_error("the probes cannot tell " + sample + " from " + twin);
}

void pause(const Settings& settings)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(settings.pauseSeconds));
}

/** Shows the blank picture, so that the probes see black until the next picture comes. */
void showBlank(XSession& x, Viewer& viewer, const fs::path& samples)
{
    viewer.clickEntry(entryOf(kBlank.file));
    if (!x.waitFor(probesAt(kBlank.colours(samples / kBlank.file), viewer.pictureOrigin(), true), 0, 0,
            kBlank.tolerance, kTimeout))
        throw std::runtime_error("the blank picture did not show");
}

/**
 * The milliseconds from a click on sample in the viewer until its colours
 * show, after the blank picture and the idle pause; memory, when given,
 * gets what the viewer keeps and its peak above idle.
 */
double viewerClick(XSession& x, Viewer& viewer, const Settings& settings, const fs::path& samples,
    const std::string& sample, const Colours& colours, Figures* memory)
{
    showBlank(x, viewer, samples);
    pause(settings);
    const double idle = statusMegabytes(viewer.pid(), "VmRSS");
    resetPeak(viewer.pid());
    const std::vector<Probe> probes = probesAt(colours, viewer.pictureOrigin(), true);
    const auto start = Clock::now();
    viewer.clickEntry(entryOf(sample));
    const auto shown = x.waitFor(probes, 0, 0, kSamples[entryOf(sample)].tolerance, kTimeout);
    if (!shown) {
        x.saveScreen("/tmp/latency-failure.ppm");
        throw std::runtime_error("the viewer did not show " + sample + " (screen in /tmp/latency-failure.ppm)");
    }
    const double milliseconds = millisecondsBetween(start, *shown);
    if (memory) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        memory->kept.push_back(statusMegabytes(viewer.pid(), "VmRSS") - idle);
        memory->peak.push_back(statusMegabytes(viewer.pid(), "VmHWM") - idle);
    }
    return milliseconds;
}

void viewerTrial(XSession& x, Viewer& viewer, const Settings& settings, const fs::path& samples, const Row& row,
    const Colours& colours, Figures& figures)
{
    figures.viewer.push_back(viewerClick(x, viewer, settings, samples, row.sample, colours, &figures));
}

void anchorTrial(XSession& x, Viewer& viewer, const Settings& settings, const fs::path& samples, const Row& row,
    const Colours& colours, Figures& figures)
{
    if (!row.anchor->twin.empty()) {
        const std::string& twin = row.anchor->twin;
        figures.anchor.push_back(viewerClick(x, viewer, settings, samples, twin, coloursOf(samples, twin), nullptr));
        return;
    }
    showBlank(x, viewer, samples);
    pause(settings);
    const auto origin = row.anchor->origin(kSamples[entryOf(row.sample)].size);
    const std::vector<Probe> probes = origin ? probesAt(colours, *origin, false) : std::vector<Probe>();
    const auto start = Clock::now();
    Process anchor(row.anchor->command((samples / row.sample).string()), { { "DISPLAY", x.display() } });
    if (!origin) {
        if (!anchor.wait())
            throw std::runtime_error(row.anchor->name + " failed on " + row.sample);
        figures.anchor.push_back(millisecondsBetween(start, Clock::now()));
        return;
    }
    const auto shown = x.waitFor(probes, 0, 0, kTolerance, kTimeout);
    if (!shown) {
        x.saveScreen("/tmp/latency-failure.ppm");
        throw std::runtime_error(row.anchor->name + " did not show " + row.sample);
    }
    figures.anchor.push_back(millisecondsBetween(start, *shown));
    figures.anchorMemory.push_back(statusMegabytes(anchor.pid(), "VmHWM"));
}

// --- the table ------------------------------------------------------------------------------------

void printTable(const std::vector<const Row*>& rows, const std::vector<Figures>& figures,
    const std::vector<std::string>& startLines, const Settings& settings)
{
    std::printf(
        "\n%d rounds, %.1f s idle before each click, medians (min–max):\n\n", settings.rounds, settings.pauseSeconds);
    std::printf("| work | viewer | anchor | anchor's figure | ratio (rounds' min–max) |\n|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::fputs(tableLine(rows[i]->work, figures[i].viewer, rows[i]->anchor->name, figures[i].anchor, "ms").c_str(),
            stdout);
    for (const std::string& line : startLines)
        std::fputs(line.c_str(), stdout);
    if (rows.empty())
        return;
    std::printf(
        "\nMemory, largest (min–max): the viewer's allocator reuses a picture's memory after the first load.\n\n"
        "| picture | memory the viewer keeps | viewer's peak during the load, above idle | anchor's whole "
        "process |\n|---|---|---|---|\n");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Figures& f = figures[i];
        std::printf("| %s | %s | %s | %s |\n", rows[i]->sample.c_str(), spread(f.kept, "MB", 1, true).c_str(),
            spread(f.peak, "MB", 1, true).c_str(), spread(f.anchorMemory, "MB", 1, true).c_str());
    }
}

Settings parse(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rounds")
            settings.rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--pause")
            settings.pauseSeconds = std::atof(argv[i + 1]);
        else if (option == "--rows")
            settings.rowFilter = argv[i + 1];
        else if (option == "--program")
            settings.program = argv[i + 1];
        else
            throw std::runtime_error("unknown option " + option);
    }
    return settings;
}

int run(int argc, char** argv)
{
    const Settings settings = parse(argc, argv);
    const fs::path samples = samplesFolder();
    std::vector<const Row*> rows;
    std::vector<Colours> colours;
    for (const Row& row : kRows) {
        if (row.work.find(settings.rowFilter) == std::string::npos
            && row.sample.find(settings.rowFilter) == std::string::npos)
            continue;
        rows.push_back(&row);
        colours.push_back(coloursOf(samples, row.sample));
        if (!row.anchor->twin.empty())
            checkProbesTellApart(row.sample, row.anchor->twin, samples);
    }
    std::vector<Figures> figures(rows.size());
    if (!rows.empty()) {
        const fs::path config = fs::temp_directory_path() / ("orbalux-latency-" + std::to_string(::getpid()));
        fs::create_directories(config);
        XSession x(kScreenWidth, kScreenHeight);
        Viewer viewer(x, settings.program, samples, config);
        for (int round = 0; round < settings.rounds; ++round) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                std::fprintf(stderr, "round %d: %s\n", round + 1, rows[i]->sample.c_str());
                // Each round in turn goes first, so that a busy moment of the machine slows both alike.
                const bool viewerFirst = (round + int(i)) % 2 == 0;
                for (int turn = 0; turn < 2; ++turn) {
                    if ((turn == 0) == viewerFirst)
                        viewerTrial(x, viewer, settings, samples, *rows[i], colours[i], figures[i]);
                    else
                        anchorTrial(x, viewer, settings, samples, *rows[i], colours[i], figures[i]);
                }
            }
        }
        fs::remove_all(config);
    }
    std::vector<std::string> startLines = measureStartRows(
        { settings.rounds, settings.pauseSeconds, settings.rowFilter, settings.program, ORBALUX_BAREWEB, samples });
    for (std::string& line : measurePlayRows({ settings.rounds, settings.rowFilter, settings.program, samples }))
        startLines.push_back(std::move(line));
    printTable(rows, figures, startLines, settings);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt writes and reads the samples only; no window of its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "latency_bench: %s\n", error.what());
        return 1;
    }
}
