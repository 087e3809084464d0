// SPDX-License-Identifier: MIT
// Pictures in their true colours, side by side in one run:
// - accuracy: tagged pictures (Display P3, Adobe RGB, ProPhoto-like, linear
//   RGB, linear grey, CMYK) in every container that carries the profile,
//   the shown pixels against Little CMS's own conversion of the decoded
//   numbers, for an sRGB and a Display P3 screen (goal: mean within 1 level);
// - speed: a 24 MP Display P3 JPEG against the same JPEG untagged (goal:
//   1.1 times at most), by the clock and by the loading thread's own
//   processor time (the conversion runs beside the decode), and the
//   conversion of the kept region against its decode (goal: 10 % at most).
// Run a Release build by hand: colour_bench [--benchmark_filter=...]
#include <chrono>
#include <ctime>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "benchmain.h"
#include "photo.h"
#include "pictures/colourconversion.h"
#include "pictures/loadpicture.h"
#include "pictures/region.h"
#include "sidebyside.h"
#include "taggedpictures.h"

namespace {

namespace tagged = forms::fixtures::tagged;
using forms::colour::setScreenProfile;

QTemporaryDir& folder()
{
    static QTemporaryDir made;
    return made;
}

QString written(const QString& name, const QByteArray& bytes)
{
    QString path = folder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QImage shown(const QString& path)
{
    return forms::LoadPicture(path).pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// --- accuracy ---------------------------------------------------------------------------------------

using Container = std::function<QByteArray(const QImage&, const QByteArray&, bool)>;

struct Row {
    std::string name;
    Container container;
    QByteArray (*profile)();
    bool grey;
};

void accuracy(benchmark::State& state, const Row& row, bool p3Screen)
{
    const QImage picture = tagged::sample(640, 480, row.grey);
    const QByteArray profile = row.profile();
    const QString taggedPath = written(QStringLiteral("tagged"), row.container(picture, profile, row.grey));
    const QString blindPath = written(QStringLiteral("blind"), row.container(picture, {}, row.grey));
    const QByteArray screen = p3Screen ? tagged::displayP3() : QByteArray();
    double mean = 0;
    for (auto _ : state) {
        setScreenProfile({});
        const QImage numbers = shown(blindPath);
        setScreenProfile(screen);
        mean = tagged::meanDifference(shown(taggedPath), tagged::lcmsConverted(numbers, profile, screen, row.grey));
        setScreenProfile({});
    }
    state.counters["mean_levels_off"] = mean;
}

void cmykAccuracy(benchmark::State& state, bool p3Screen)
{
    QImage inks(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < inks.height(); ++y) {
        uchar* row = inks.scanLine(y);
        for (qsizetype x = 0; x < inks.width(); ++x) {
            row[x * 4] = uchar(x * 255 / 639);
            row[x * 4 + 1] = uchar(y * 255 / 479);
            row[x * 4 + 2] = uchar((x + y) % 256);
            row[x * 4 + 3] = uchar(y > 240 ? (y - 240) : 0);
        }
    }
    const QByteArray profile = tagged::cmykProfile();
    const QByteArray jpeg = tagged::cmykJpegOf(inks, profile);
    const QString path = written(QStringLiteral("cmyk.jpg"), jpeg);
    const QByteArray screen = p3Screen ? tagged::displayP3() : QByteArray();
    double mean = 0;
    for (auto _ : state) {
        setScreenProfile(screen);
        mean = tagged::meanDifference(
            shown(path), tagged::lcmsConverted(tagged::decodedCmyk(jpeg), profile, screen, false, true));
        setScreenProfile({});
    }
    state.counters["mean_levels_off"] = mean;
}

void registerAccuracy()
{
    const Container jpeg
        = [](const QImage& p, const QByteArray& icc, bool grey) { return tagged::jpegOf(p, icc, grey); };
    const Container bmp = [](const QImage& p, const QByteArray& icc, bool) { return tagged::bmpOf(p, icc); };
    const std::pair<const char*, Container> containers[] = { { "JPEG", jpeg }, { "PNG", tagged::pngOf },
        { "TIFF", tagged::tiffOf }, { "PSD", tagged::psdOf }, { "BMP", bmp } };
    const std::pair<const char*, QByteArray (*)()> profiles[] = { { "DisplayP3", tagged::displayP3 },
        { "AdobeRGB", tagged::adobeRgb }, { "ProPhotoLike", tagged::proPhotoLike }, { "LinearRGB", tagged::linearRgb },
        { "LinearGrey", tagged::linearGrey } };
    for (const bool p3 : { false, true }) {
        for (const auto& [profileName, profile] : profiles) {
            for (const auto& [containerName, container] : containers) {
                const bool grey = std::string(profileName) == "LinearGrey";
                if (grey && std::string(containerName) == "BMP")
                    continue; // BMP has no grey pictures of 24 bits
                const Row row { std::string(profileName) + "/" + containerName, container, profile, grey };
                benchmark::RegisterBenchmark(("Accuracy/" + row.name + (p3 ? "/P3screen" : "/sRGBscreen")).c_str(),
                    [row, p3](benchmark::State& state) { accuracy(state, row, p3); })
                    ->Iterations(1);
            }
        }
        benchmark::RegisterBenchmark(p3 ? "Accuracy/CMYK/JPEG/P3screen" : "Accuracy/CMYK/JPEG/sRGBscreen",
            [p3](benchmark::State& state) { cmykAccuracy(state, p3); })
            ->Iterations(1);
    }
}

// --- speed ------------------------------------------------------------------------------------------

/** A 24 MP photo as a JPEG, tagged Display P3 and untagged. */
struct Photos {
    QString tagged;
    QString untagged;
};

const Photos& photos()
{
    static Photos made;
    if (made.tagged.isEmpty()) {
        const QImage photo = bench::photo(6000, 4000);
        made.untagged = written(QStringLiteral("photo.jpg"), tagged::jpegOf(photo, {}, false));
        made.tagged = written(QStringLiteral("photo-p3.jpg"), tagged::jpegOf(photo, tagged::displayP3(), false));
    }
    return made;
}

/** The tagged photo loaded beside the untagged one: the ratio is what the conversion adds. */
void taggedAgainstUntagged(benchmark::State& state)
{
    const Photos& files = photos();
    bench::sideBySide(
        state, [&files] { return !forms::LoadPicture(files.untagged).isNull(); }, files.tagged, "untagged");
    // What the conversion adds to the load as the user waits for it, against the untagged load's time.
    if (state.counters.count("ratio"))
        state.counters["added_share"] = state.counters["ratio"] - 1;
}

/** Seconds of processor time the calling thread spent on work, whatever other threads did meanwhile. */
double threadSecondsOf(const std::function<bool()>& work, bool& ok)
{
    const auto now = [] {
        timespec time {};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
    };
    const double start = now();
    ok = work() && ok;
    return now() - start;
}

/**
 * The loading thread's own processor time, tagged against untagged, in
 * turn: what the user waits for when a core is free for the conversion
 * beside the decode. On a machine whose cores are all busy the wall-clock
 * ratio above counts the conversion's work wherever it runs.
 */
void loadingThreadTagged(benchmark::State& state)
{
    const Photos& files = photos();
    const auto load = [](const QString& path) { return [&path] { return !forms::LoadPicture(path).isNull(); }; };
    double tagged = 0;
    double untagged = 0;
    bool ok = true;
    bool taggedFirst = true;
    for (auto _ : state) {
        const double first = threadSecondsOf(load(taggedFirst ? files.tagged : files.untagged), ok);
        const double second = threadSecondsOf(load(taggedFirst ? files.untagged : files.tagged), ok);
        tagged += taggedFirst ? first : second;
        untagged += taggedFirst ? second : first;
        state.SetIterationTime(taggedFirst ? first : second);
        taggedFirst = !taggedFirst;
    }
    if (!ok)
        state.SkipWithError("a load failed");
    const auto iterations = double(state.iterations());
    state.counters["tagged_thread_ms"] = tagged / iterations * 1000;
    state.counters["untagged_thread_ms"] = untagged / iterations * 1000;
    state.counters["added_share"] = tagged / untagged - 1;
}

/** The conversion of the kept region alone against the decode that kept it. */
void conversionAgainstDecode(benchmark::State& state)
{
    const Photos& files = photos();
    double decode = 0;
    double conversion = 0;
    bool ok = true;
    const QByteArray p3 = tagged::displayP3();
    qint64 pixels = 0;
    for (auto _ : state) {
        QImage kept;
        decode += bench::secondsOf(
            [&] {
                kept = forms::LoadPicture(files.untagged).pixmap().toImage();
                return !kept.isNull();
            },
            ok);
        // The image shares the pixmap's pixels: copied here, untimed, as a loaded picture's own are not shared.
        ok = kept.bits() != nullptr && ok;
        pixels = qint64(kept.width()) * kept.height();
        const double seconds = bench::secondsOf([&] { return forms::colour::toScreenColours(kept, p3); }, ok);
        conversion += seconds;
        state.SetIterationTime(seconds);
    }
    const auto iterations = double(state.iterations());
    state.counters["decode_ms"] = decode / iterations * 1000;
    state.counters["conversion_ms"] = conversion / iterations * 1000;
    state.counters["share"] = conversion / decode;
    state.counters["kept_mpixels"] = double(pixels) / 1e6;
}

BENCHMARK(taggedAgainstUntagged)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(loadingThreadTagged)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(conversionAgainstDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, QStringLiteral("colour_bench"), [] {
        forms::setPictureRegion(QSize(1920, 1080)); // a common screen, whatever the headless one is
        registerAccuracy();
    });
}
