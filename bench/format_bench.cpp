// SPDX-License-Identifier: MIT
// Decoding PCX and PSD pictures (4000 x 3000, written by ImageMagick) with
// forms::LoadPicture, timed side by side with ImageMagick's own decode of the
// same files (MagickCore's ReadImage, one thread, the PSD's composite only).
// Run a Release build by hand: format_bench [--benchmark_filter=...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <magick/MagickCore.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "benchmain.h"
#include "pictures/loadpicture.h"
#include "sidebyside.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

/** A photo-like picture: colour ramps with sensor-like noise, so that run-length coding gains little. */
QImage photo()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    quint32 seed = 0x2545f491;
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525 + 1013904223;
            const int noise = int((seed >> 24) % 7) - 3;
            row[x] = qRgb(30 + x * 200 / kWidth + noise, 50 + y * 180 / kHeight + noise,
                220 - (x + y) * 180 / (kWidth + kHeight) + noise);
        }
    }
    return image;
}

struct Sample {
    const char* name;
    QStringList arguments; ///< ImageMagick's options for writing it
};

const Sample kSamples[] = {
    { "pcx-24bit", { QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("pcx:") } },
    { "pcx-8bit",
        { QStringLiteral("-colors"), QStringLiteral("256"), QStringLiteral("-type"), QStringLiteral("Palette"),
            QStringLiteral("pcx:") } },
    { "psd-rle", { QStringLiteral("-compress"), QStringLiteral("RLE"), QStringLiteral("psd:") } },
    { "psd-raw", { QStringLiteral("-compress"), QStringLiteral("None"), QStringLiteral("psd:") } },
};

/** The files, written once per run by the convert program from one PPM. */
struct Files {
    QTemporaryDir folder;
    QStringList paths;
};

const Files& files()
{
    static Files made;
    if (!made.paths.isEmpty())
        return made;
    const QString source = made.folder.filePath(QStringLiteral("photo.ppm"));
    if (!photo().save(source, "PPM")) {
        std::fprintf(stderr, "cannot write the source picture\n");
        std::exit(1);
    }
    for (const Sample& sample : kSamples) {
        const QString path = made.folder.filePath(QString::fromLatin1(sample.name));
        QStringList arguments { source };
        arguments << sample.arguments;
        arguments.last() += path;
        if (QProcess::execute(QStringLiteral("convert"), arguments) != 0) {
            std::fprintf(stderr, "convert could not write %s (package imagemagick)\n", sample.name);
            std::exit(1);
        }
        made.paths << path;
    }
    return made;
}

/** ImageMagick's decode of the whole picture into its pixel cache. */
bool magickDecode(const QString& path)
{
    ImageInfo* info = AcquireImageInfo();
    ExceptionInfo* exception = AcquireExceptionInfo();
    const QByteArray name = QFile::encodeName(path);
    CopyMagickString(info->filename, name.constData(), MagickPathExtent);
    info->scene = 0;
    info->number_scenes = 1; // the composite, not the layers
    Image* image = ReadImage(info, exception);
    const bool ok = image && image->columns == size_t(kWidth) && image->rows == size_t(kHeight);
    if (image)
        DestroyImageList(image);
    DestroyExceptionInfo(exception);
    DestroyImageInfo(info);
    return ok;
}

/** ImageMagick and LoadPicture alternately, each first every other time; the iteration time is LoadPicture's. */
void BM_LoadPictureVsImageMagick(benchmark::State& state)
{
    const QString path = files().paths.at(state.range(0));
    state.SetLabel(kSamples[state.range(0)].name);
    bench::sideBySide(
        state, [&path] { return magickDecode(path); }, path, "imagemagick");
}

BENCHMARK(BM_LoadPictureVsImageMagick)
    ->DenseRange(0, int(std::size(kSamples)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    const int status = bench::runBenchmarks(argc, argv, QStringLiteral("Format benchmark"), [&argv] {
        MagickCoreGenesis(argv[0], MagickFalse);
        SetMagickResourceLimit(ThreadResource, 1); // our readers use one thread too
        files();
    });
    MagickCoreTerminus();
    return status;
}
