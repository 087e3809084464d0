// SPDX-License-Identifier: MIT
// Picture bombs and very large pictures against the loader's goals: every
// bomb of the bomb test's table (small files declaring huge pictures, made
// on the spot, never stored) and a real 600 MP picture in each format that
// can hold one (TIFF, PSD, interlaced PNG, progressive JPEG), each loaded by
// LoadPicture in a fresh process of its own, with a 1920 × 1080 screen
// region. It prints, as a Markdown table, the load time, the peak memory
// growth above where the process was before the load, and the outcome.
// Goals: a file under 1 MB refused or shown in at most 1 s, at most 300 MB
// above the start; a 600 MP picture shown in that memory or refused with 7
// at once.
//
// Run a Release build by hand: bomb_bench [--rounds N]; bomb_bench --write
// FOLDER writes the bombs there, for a look in the viewer.
// The 600 MP pictures are made once into $XDG_CACHE_HOME/orbalux-bombs
// (a few minutes, about 2 GB of memory for the JPEG's coefficients).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <png.h>
#include <tiffio.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "cachefolder.h"
#include "errors/runtimeerror.h"
#include "filebytes.h"
#include "jpegwriter.h"
#include "photo.h"
#include "picturebombs.h"
#include "pictures/loadpicture.h"
#include "pictures/region.h"
#include "runtime/startup.h"

namespace fs = std::filesystem;

namespace {

// --- one load, in a process of its own ------------------------------------------------------------

qint64 peakResidentKb()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/** The child's side: loads path and prints milliseconds, peak growth in kilobytes and the error (0 when shown). */
int loadOne(int argc, char** argv, const char* path)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    forms::prepareProcess();
    QGuiApplication app(argc, argv);
    forms::setPictureRegion(QSize(1920, 1080));
    const qint64 before = peakResidentKb();
    const auto start = std::chrono::steady_clock::now();
    int error = 0;
    QSize kept;
    try {
        kept = forms::LoadPicture(QString::fromLocal8Bit(path)).pixmap().size();
    } catch (const forms::RuntimeError& e) {
        error = e.number();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f %lld %d %dx%d\n", ms, peakResidentKb() - before, error, kept.width(), kept.height());
    return 0;
}

struct Load {
    double ms = -1;
    double megabytes = -1;
    int error = -1;
    std::string kept;
};

/** Runs this program on path in a child and reads what it printed. */
Load loadInChild(const char* self, const fs::path& path)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        // The child's warnings (no runtime folder and the like) would break the table.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        ::execl(self, self, "--load", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, std::size_t(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Load load;
    long long kb = 0;
    char kept[64] = {};
    if (std::sscanf(out.c_str(), "%lf %lld %d %63s", &load.ms, &kb, &load.error, kept) == 4) {
        load.megabytes = double(kb) / 1024.0;
        load.kept = kept;
    }
    return load;
}

// --- the 600 MP pictures ------------------------------------------------------------------------------

constexpr int kBigWidth = 30000;
constexpr int kBigHeight = 20000;

/** Row y of the smooth colour field, RGB. */
void bigRow(int y, unsigned char* rgb)
{
    for (std::size_t x = 0; x < std::size_t(kBigWidth); ++x) {
        const QRgb c = bench::field(qint64(x), y, kBigWidth, kBigHeight);
        rgb[3 * x] = uchar(qRed(c));
        rgb[3 * x + 1] = uchar(qGreen(c));
        rgb[3 * x + 2] = uchar(qBlue(c));
    }
}

bool makeTiff(const fs::path& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w8");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(kBigWidth));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(kBigHeight));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
    TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    std::vector<unsigned char> row(std::size_t(kBigWidth) * 3);
    bool written = true;
    for (int y = 0; y < kBigHeight && written; ++y) {
        bigRow(y, row.data());
        written = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tiff);
    return written;
}

/** An RGB PSD whose composite is stored with PackBits, no layers. */
bool makePsd(const fs::path& path)
{
    std::vector<unsigned char> rgb(std::size_t(kBigWidth) * 3);
    QByteArray channel(kBigWidth, '\0');
    std::vector<std::vector<QByteArray>> planes(3); // channel by channel, row by row
    for (int y = 0; y < kBigHeight; ++y) {
        bigRow(y, rgb.data());
        for (int c = 0; c < 3; ++c) {
            for (int x = 0; x < kBigWidth; ++x)
                channel[x] = char(rgb[3 * std::size_t(x) + std::size_t(c)]);
            planes[std::size_t(c)].push_back(forms::fixtures::packBits(channel));
        }
    }
    QByteArray head = forms::fixtures::psdStart(kBigWidth, kBigHeight, 3, 3); // RGB
    forms::fixtures::appendBe(head, 0, 4); // colour mode data
    forms::fixtures::appendBe(head, 0, 4); // resources
    forms::fixtures::appendBe(head, 0, 4); // layers
    forms::fixtures::appendBe(head, 1, 2); // PackBits
    for (const auto& plane : planes) {
        for (const QByteArray& row : plane)
            forms::fixtures::appendBe(head, quint32(row.size()), 2);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(head.constData(), std::streamsize(head.size()));
    for (const auto& plane : planes) {
        for (const QByteArray& row : plane)
            out.write(row.constData(), std::streamsize(row.size()));
    }
    return bool(out);
}

bool makeInterlacedPng(const fs::path& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kBigWidth, kBigHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<unsigned char> row(std::size_t(kBigWidth) * 3);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < kBigHeight; ++y) {
            bigRow(y, row.data());
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool makeProgressiveJpeg(const fs::path& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const auto coding = [](jpeg_compress_struct& info) {
        jpeg_set_quality(&info, 85, TRUE);
        jpeg_simple_progression(&info);
    };
    forms::fixtures::writtenJpeg(kBigWidth, kBigHeight, JCS_RGB, 3, bigRow, coding, {},
        [file](jpeg_compress_struct& info) { jpeg_stdio_dest(&info, file); });
    return std::fclose(file) == 0;
}

struct Big {
    const char* name;
    const char* file;
    bool (*make)(const fs::path&);
};

const Big kBig[] = {
    { "TIFF, Deflate, strips of 16 rows", "big.tif", makeTiff },
    { "PSD, PackBits composite", "big.psd", makePsd },
    { "PNG, interlaced", "big.png", makeInterlacedPng },
    { "JPEG, progressive", "big.jpg", makeProgressiveJpeg },
};

fs::path bigFolder()
{
    fs::path folder = bench::cacheFolder("orbalux-bombs");
    for (const Big& big : kBig) {
        const fs::path path = folder / big.file;
        if (fs::exists(path))
            continue;
        std::fprintf(stderr, "making %s...\n", path.c_str());
        const fs::path part = path.string() + ".part";
        if (!big.make(part)) {
            std::fprintf(stderr, "cannot make %s\n", path.c_str());
            std::exit(1);
        }
        fs::rename(part, path);
    }
    return folder;
}

// --- the table ------------------------------------------------------------------------------------

/** The median time and the largest memory of rounds loads (the machine may be busy meanwhile). */
Load medianOf(const char* self, const fs::path& path, int rounds)
{
    std::vector<double> times;
    Load median;
    for (int i = 0; i < rounds; ++i) {
        const Load load = loadInChild(self, path);
        times.push_back(load.ms);
        median.megabytes = std::max(median.megabytes, load.megabytes);
        median.error = load.error;
        median.kept = load.kept;
    }
    std::sort(times.begin(), times.end());
    median.ms = times[times.size() / 2];
    return median;
}

std::string outcome(const Load& load)
{
    if (load.error < 0)
        return "crashed";
    return load.error == 0 ? "shown, " + load.kept + " kept" : "error " + std::to_string(load.error);
}

void printRow(const std::string& name, qint64 fileBytes, const Load& load, bool met)
{
    std::printf("| %s | %.1f | %.0f | %.1f | %s | %s |\n", name.c_str(), double(fileBytes) / 1024.0, load.ms,
        load.megabytes, outcome(load).c_str(), met ? "met" : "**missed**");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--load")
        return loadOne(argc, argv, argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--write") { // the bombs as files, for a check by hand in the viewer
        for (const forms::bombs::Bomb& bomb : forms::bombs::pictureBombs(38000))
            std::ofstream(fs::path(argv[2]) / bomb.file, std::ios::binary)
                .write(bomb.bytes.constData(), bomb.bytes.size());
        return 0;
    }
    int rounds = 3;
    if (argc == 3 && std::string(argv[1]) == "--rounds")
        rounds = std::max(1, std::atoi(argv[2]));
    const std::string self = fs::canonical("/proc/self/exe").string();
    constexpr double kMostMs = 1000;
    constexpr double kMostMegabytes = 300;

    std::printf("Bombs (median of %d rounds, largest memory; a fresh process each, 1920 x 1080 region)\n\n", rounds);
    std::printf("| file | KB | ms | MB above start | outcome | goal |\n|---|---|---|---|---|---|\n");
    QTemporaryDir folder;
    for (const forms::bombs::Bomb& bomb : forms::bombs::pictureBombs(38000)) {
        const fs::path path = fs::path(folder.path().toStdString()) / bomb.file;
        std::ofstream(path, std::ios::binary).write(bomb.bytes.constData(), bomb.bytes.size());
        const Load load = medianOf(self.c_str(), path, rounds);
        const bool met = load.error == bomb.error && load.ms <= kMostMs && load.megabytes <= kMostMegabytes
            && bomb.bytes.size() < (1 << 20);
        printRow(bomb.name, bomb.bytes.size(), load, met);
    }

    std::printf("\n600 MP pictures, %d x %d (median of %d rounds)\n\n", kBigWidth, kBigHeight, rounds);
    std::printf("| file | MB | ms | MB above start | outcome | goal |\n|---|---|---|---|---|---|\n");
    const fs::path big = bigFolder();
    for (const Big& row : kBig) {
        const fs::path path = big / row.file;
        const Load load = medianOf(self.c_str(), path, rounds);
        // Shown within the bombs' memory, or refused for the budget at once.
        const bool met = load.megabytes <= kMostMegabytes
            && (load.error == 0 || (load.error == forms::OutOfMemory && load.ms <= kMostMs));
        std::printf("| %s | %.0f | %.0f | %.1f | %s | %s |\n", row.name, double(fs::file_size(path)) / 1048576.0,
            load.ms, load.megabytes, outcome(load).c_str(), met ? "met" : "**missed**");
        std::fflush(stdout);
    }
    return 0;
}
