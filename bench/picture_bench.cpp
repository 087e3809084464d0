// SPDX-License-Identifier: MIT
// Loading a 6000 x 4000 photo (JPEG and PNG) with forms::LoadPicture, timed
// side by side with a bare libjpeg-turbo / libpng decode of the same file and
// with the djpeg program, and the memory a shown picture costs.
// Run a Release build by hand: picture_bench [--benchmark_filter=...]
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <jpeglib.h>
#include <png.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QWidget>

#include "benchmain.h"
#include "controls/image.h"
#include "photo.h"
#include "pictures/loadpicture.h"
#include "sidebyside.h"

extern char** environ;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr std::size_t kPixelBytes = std::size_t(kWidth) * kHeight * 4;

/** The JPEG and PNG files, written once per run. */
struct Files {
    QTemporaryDir folder;
    QString jpeg;
    QString png;
};

const Files& files()
{
    // A static object, not a leaked one, so that the folder goes at exit.
    static Files made;
    if (!made.jpeg.isEmpty())
        return made;
    const QImage image = bench::photo(kWidth, kHeight);
    made.jpeg = made.folder.filePath(QStringLiteral("photo.jpg"));
    made.png = made.folder.filePath(QStringLiteral("photo.png"));
    QImageWriter jpeg(made.jpeg, "jpeg");
    jpeg.setQuality(90);
    QImageWriter png(made.png, "png");
    if (!jpeg.write(image) || !png.write(image)) {
        std::fprintf(stderr, "cannot write the sample pictures\n");
        std::exit(1);
    }
    // Timing a loader that decodes wrongly would mean nothing: the PNG's region must come back exactly.
    const QImage kept = forms::LoadPicture(made.png).pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    if (kept != image.copy(QRect(QPoint(0, 0), kept.size()))) {
        std::fprintf(stderr, "LoadPicture does not give back the PNG's pixels\n");
        std::exit(1);
    }
    return made;
}

// --- the bare decoders --------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

/** What djpeg does, minus writing: the whole file into BGRX rows, as Qt's RGB32 lays them out. */
bool decodeJpeg(const char* path, unsigned char* pixels, std::size_t capacity)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t(info.output_width) * 4;
    if (stride * info.output_height > capacity)
        jpegFail(reinterpret_cast<j_common_ptr>(&info));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels + stride * (info.output_scanline + i);
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

/** The whole PNG file into RGBA rows with libpng's own transforms. */
bool decodePng(const char* path, unsigned char* pixels, std::size_t capacity)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const std::size_t stride = std::size_t(width) * 4;
    if (stride * height > capacity || png_get_rowbytes(png, info) != stride)
        png_error(png, "picture too large");
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, pixels + stride * y, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

/**
 * One decode into freshly mapped memory, as a viewer must keep each picture,
 * allocated as LoadPicture allocates a large picture (huge pages where the
 * kernel allows): the ratio then compares the decoders, not the page faults.
 */
bool bareDecode(bool (*decoder)(const char*, unsigned char*, std::size_t), const QString& path)
{
    void* memory = ::mmap(nullptr, kPixelBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    ::madvise(memory, kPixelBytes, MADV_HUGEPAGE);
    const bool decoded = decoder(QFile::encodeName(path).constData(), static_cast<unsigned char*>(memory), kPixelBytes);
    benchmark::DoNotOptimize(memory);
    ::munmap(memory, kPixelBytes);
    return decoded;
}

/** The djpeg program writing to /dev/null; false when it is not installed. */
bool runDjpeg(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    char program[] = "djpeg";
    char outfile[] = "-outfile";
    char devnull[] = "/dev/null";
    char* argv[] = { program, outfile, devnull, const_cast<char*>(file.constData()), nullptr };
    pid_t child = 0;
    if (::posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// --- side by side -------------------------------------------------------------------------------

// (a) against (b)
void BM_JpegLoadPictureVsLibjpeg(benchmark::State& state)
{
    const QString& path = files().jpeg;
    bench::sideBySide(
        state, [&path] { return bareDecode(decodeJpeg, path); }, path);
}

// (c) against (d)
void BM_PngLoadPictureVsLibpng(benchmark::State& state)
{
    const QString& path = files().png;
    bench::sideBySide(
        state, [&path] { return bareDecode(decodePng, path); }, path);
}

// The second reference: the whole djpeg program, start-up included.
void BM_JpegLoadPictureVsDjpeg(benchmark::State& state)
{
    const QString& path = files().jpeg;
    if (!runDjpeg(path)) {
        state.SkipWithError("djpeg is not installed (package libjpeg-turbo-progs)");
        for (auto _ : state) { }
        return;
    }
    bench::sideBySide(
        state, [&path] { return runDjpeg(path); }, path);
}

// --- memory -------------------------------------------------------------------------------------

/** A line of /proc/self/status in bytes, or -1. */
double statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::strtod(line.c_str() + length + 1, nullptr) * 1024;
    }
    return -1;
}

/** Lets the peak (VmHWM) start again from the present resident size. */
void resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

/**
 * The resident memory a shown picture adds to the idle viewer: a window of
 * the screen's size with an empty image control, painted once, against the
 * same window after LoadPicture, setPicture and one more paint.
 */
void BM_ShownPictureMemory(benchmark::State& state)
{
    const QString& path = files().jpeg;
    double increase = 0;
    double peakIncrease = 0;
    for (auto _ : state) {
        QWidget window;
        window.resize(800, 600);
        auto* image = new forms::Image(&window);
        window.show();
        window.repaint();
        QApplication::processEvents();
        const double idle = statusBytes("VmRSS");
        resetPeak();
        image->setPicture(forms::LoadPicture(path));
        window.repaint();
        QApplication::processEvents();
        increase = statusBytes("VmRSS") - idle;
        peakIncrease = statusBytes("VmHWM") - idle;
    }
    state.counters["pixels_MB"] = double(kPixelBytes) / (1 << 20);
    state.counters["increase_MB"] = increase / (1 << 20);
    state.counters["peak_increase_MB"] = peakIncrease / (1 << 20);
    state.counters["increase_per_pixel_bytes"] = increase / kPixelBytes;
}

// --- pages -------------------------------------------------------------------------------------------

/**
 * Allocating and filling the pixels a picture keeps, after the machine sat
 * idle as it does while a person looks at a picture: ordinary pages
 * (argument 0) against huge pages (1), for a 1280 x 1024 and a 2560 x 1600
 * screen's region.
 */
void BM_RegionPagesAfterIdle(benchmark::State& state)
{
    const bool huge = state.range(0) == 1;
    const std::size_t bytes = std::size_t(state.range(1)) * 4;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto start = std::chrono::steady_clock::now();
        void* memory = nullptr;
        if (huge) {
            memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            ::madvise(memory, bytes, MADV_HUGEPAGE);
        } else {
            memory = std::malloc(bytes);
        }
        std::memset(memory, 0x5a, bytes);
        benchmark::DoNotOptimize(memory);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (huge)
            ::munmap(memory, bytes);
        else
            std::free(memory);
    }
}

void timed(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
}

BENCHMARK(BM_RegionPagesAfterIdle)
    ->ArgsProduct({ { 0, 1 }, { int64_t(1280) * 1024, int64_t(2560) * 1600 } })
    ->ArgNames({ "huge", "pixels" })
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShownPictureMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadPictureVsLibjpeg)->Apply(timed);
BENCHMARK(BM_PngLoadPictureVsLibpng)->Apply(timed);
BENCHMARK(BM_JpegLoadPictureVsDjpeg)->Apply(timed);

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, QStringLiteral("Picture benchmark"), [] { files(); });
}
