// SPDX-License-Identifier: MIT
#include "pictures/colourconversion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include <QCryptographicHash>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <lcms2.h>
#include <lcms2_plugin.h>

namespace forms::colour {

namespace {

// --- the engine's memory: every allocation counted and capped ---------------------------------------

/**
 * A hostile profile can declare lookup tables of gigabytes in a few bytes;
 * the engine allocates them before it finds the data missing. Its every
 * allocation goes through these functions, which refuse one larger than a
 * real profile needs and hold all of them together to a bound.
 */
constexpr std::size_t kLargestAllocation = std::size_t(16) << 20;
constexpr std::size_t kAllEngineMemory = std::size_t(96) << 20;

std::atomic<std::size_t>& engineBytes()
{
    static std::atomic<std::size_t> bytes { 0 };
    return bytes;
}

struct alignas(16) BlockHeader {
    std::size_t bytes;
};

void* engineMalloc(cmsContext /*context*/, cmsUInt32Number size)
{
    if (size == 0 || size > kLargestAllocation)
        return nullptr;
    if (engineBytes().fetch_add(size) + size > kAllEngineMemory) {
        engineBytes() -= size;
        return nullptr;
    }
    auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!block) {
        engineBytes() -= size;
        return nullptr;
    }
    block->bytes = size;
    return block + 1;
}

void engineFree(cmsContext /*context*/, void* pointer)
{
    if (!pointer)
        return;
    auto* block = static_cast<BlockHeader*>(pointer) - 1;
    engineBytes() -= block->bytes;
    std::free(block);
}

void* engineRealloc(cmsContext context, void* pointer, cmsUInt32Number size)
{
    void* fresh = engineMalloc(context, size);
    if (!fresh || !pointer)
        return fresh;
    const std::size_t old = (static_cast<BlockHeader*>(pointer) - 1)->bytes;
    std::memcpy(fresh, pointer, std::min<std::size_t>(old, size));
    engineFree(context, pointer);
    return fresh;
}

/** Damaged profiles are expected: the engine's complaints stay quiet. */
void quiet(cmsContext /*context*/, cmsUInt32Number /*code*/, const char* /*text*/)
{
}

cmsContext engine()
{
    static const cmsContext context = [] {
        static cmsPluginMemHandler memory {};
        memory.base.Magic = cmsPluginMagicNumber;
        memory.base.ExpectedVersion = 2060; // memory handlers are as old as the engine's plug-ins
        memory.base.Type = cmsPluginMemHandlerSig;
        memory.MallocPtr = engineMalloc;
        memory.FreePtr = engineFree;
        memory.ReallocPtr = engineRealloc;
        cmsContext made = cmsCreateContext(&memory, nullptr);
        cmsSetLogErrorHandlerTHR(made, quiet);
        return made;
    }();
    return context;
}

// --- profiles ---------------------------------------------------------------------------------------

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

/** An embedded profile, or sRGB for none; null when the bytes are no usable profile. */
Profile openProfile(QByteArrayView icc)
{
    if (icc.isEmpty())
        return { cmsCreate_sRGBProfileTHR(engine()), cmsCloseProfile };
    return { cmsOpenProfileFromMemTHR(engine(), icc.data(), cmsUInt32Number(icc.size())), cmsCloseProfile };
}

/** The colour space a profile's header names; nothing usable when the header is cut short. */
cmsUInt32Number headerSpace(QByteArrayView icc)
{
    if (icc.isEmpty())
        return cmsSigRgbData;
    constexpr qsizetype kHeaderBytes = 128;
    if (icc.size() < kHeaderBytes)
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(icc.data()) + 16;
    return (cmsUInt32Number(p[0]) << 24) | (cmsUInt32Number(p[1]) << 16) | (cmsUInt32Number(p[2]) << 8) | p[3];
}

QByteArray digestOf(QByteArrayView icc)
{
    return icc.isEmpty() ? QByteArray() : QCryptographicHash::hash(icc, QCryptographicHash::Sha1);
}

// --- the screen ---------------------------------------------------------------------------------------

struct Screen {
    QByteArray profile;
    QByteArray digest;
};

std::mutex& screenLock()
{
    static std::mutex lock;
    return lock;
}

Screen& screenState()
{
    static Screen screen;
    return screen;
}

std::atomic<bool>& profilesIgnored()
{
    static std::atomic<bool> ignored { false };
    return ignored;
}

Screen currentScreen()
{
    const std::lock_guard<std::mutex> hold(screenLock());
    return screenState();
}

// --- transforms, cached per pair of profiles and pixel layout -------------------------------------------

/** How 32-bit pixels are laid out for the engine: what is read, what is written, how alpha comes through. */
struct Layout {
    cmsUInt32Number input = 0;
    cmsUInt32Number output = 0;
    bool copyAlpha = true; ///< the engine copies alpha itself; otherwise it is kept by hand
    bool opaque = false; ///< the pixels have no alpha: it is set to 255 after the conversion
};

constexpr bool kLittleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
// Qt's 32-bit pixels are 0xAARRGGBB words: B, G, R, A bytes on a little-endian machine.
constexpr cmsUInt32Number kPixel32 = kLittleEndian ? TYPE_BGRA_8 : TYPE_ARGB_8;
constexpr cmsUInt32Number kPixel32Premultiplied = kLittleEndian ? TYPE_BGRA_8_PREMUL : TYPE_ARGB_8_PREMUL;
// A grey pixel's level is any of its colour bytes; the first is read and the others skipped.
constexpr cmsUInt32Number kGreyIn32 = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3);

/** Linear light in 1.14 fixed point runs from 0 to this. */
constexpr int kLinearSteps = 1 << 14;

/**
 * The engine's own 8-bit arithmetic between two matrix-shaper RGB profiles
 * (a curve per channel into linear light in 1.14 fixed point, a matrix, a
 * table per channel back out of it), kept here so that a pixel costs a few
 * table look-ups instead of the engine's unpacking and packing around them.
 * The matrix is folded into the first curves: an input level's column holds
 * its share of each of the three outputs.
 */
struct MatrixShaper {
    struct alignas(16) Column {
        std::array<qint32, 4> shares; ///< red, green, blue, and a lane for the vector arithmetic
    };
    std::array<std::array<Column, 256>, 3> columns {}; ///< per input channel (red, green, blue), per level
    using Steps = std::array<uchar, kLinearSteps + 1>; ///< a level per step of linear light
    std::vector<Steps> tables; ///< one per output channel, or one for all where the screen's curves agree
    std::array<const uchar*, 3> out {}; ///< each output channel's table
};

/** A grey picture's 256 levels as the screen shows them. */
using GreyLevels = std::array<QRgb, 256>;

struct Conversion {
    std::shared_ptr<void> transform; ///< null: the profile cannot be used
    std::shared_ptr<const MatrixShaper> matrixShaper; ///< set: converts 32-bit RGB pixels instead of the transform
    std::shared_ptr<const GreyLevels> greyLevels; ///< set: converts 32-bit grey pixels instead of the transform
    bool identity = false; ///< the screen shows the picture's numbers as they are meant
};

using CacheKey = std::tuple<QByteArray, QByteArray, cmsUInt32Number, cmsUInt32Number>;

/** Whether the transform moves no sample of a grid over the whole range by more than a level. */
bool movesNothing(cmsHTRANSFORM transform, const Layout& layout)
{
    if (layout.input == TYPE_CMYK_8_REV)
        return false;
    std::vector<uchar> in;
    if (layout.input == kGreyIn32) {
        for (int v = 0; v < 256; ++v)
            in.insert(in.end(), { uchar(v), uchar(v), uchar(v), 255 });
    } else {
        for (int r = 0; r < 256; r += 17)
            for (int g = 0; g < 256; g += 17)
                for (int b = 0; b < 256; b += 17)
                    in.insert(in.end(), { uchar(b), uchar(g), uchar(r), 255 });
    }
    std::vector<uchar> out(in.size());
    cmsDoTransform(transform, in.data(), out.data(), cmsUInt32Number(in.size() / 4));
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (i % 4 != 3 && std::abs(int(in[i]) - int(out[i])) > 1)
            return false;
    }
    return true;
}

// --- shortcuts past the engine's per-pixel work ---------------------------------------------------------

constexpr cmsTagSignature kColorantTags[] = { cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag };
constexpr cmsTagSignature kCurveTags[] = { cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag };

/** A matrix-shaper profile's colorants: the matrix from its linear RGB to the connection space. */
std::optional<cmsMAT3> colorantsOf(cmsHPROFILE profile)
{
    cmsMAT3 matrix;
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, kColorantTags[c]));
        if (!xyz)
            return {};
        matrix.v[0].n[c] = xyz->X;
        matrix.v[1].n[c] = xyz->Y;
        matrix.v[2].n[c] = xyz->Z;
    }
    return matrix;
}

/** A value as a 16-bit sample rounded to 8 bits, the way the engine's 8-bit output rounds it. */
uchar eightBitsOf(float value)
{
    const double word = std::clamp(std::floor(double(value) * 65535.0 + 0.5), 0.0, 65535.0);
    return uchar((cmsUInt32Number(word) * 65281U + 8388608U) >> 24);
}

/**
 * The engine's relative colorimetric path between two matrix-shaper RGB
 * profiles, with its own curves and fixed point; null where a profile is
 * of another kind or holds numbers out of all reason.
 */
std::shared_ptr<MatrixShaper> matrixShaperOf(cmsHPROFILE from, cmsHPROFILE to)
{
    if (cmsGetColorSpace(from) != cmsSigRgbData || !cmsIsMatrixShaper(from) || !cmsIsMatrixShaper(to))
        return nullptr;
    const std::optional<cmsMAT3> in = colorantsOf(from);
    std::optional<cmsMAT3> out = colorantsOf(to);
    cmsMAT3 outInverse;
    if (!in || !out || !_cmsMAT3inverse(&*out, &outInverse))
        return nullptr;
    cmsMAT3 matrix;
    _cmsMAT3per(&matrix, &outInverse, &*in);
    constexpr double kLargest = 64.0; // far beyond any real profile; keeps the fixed point within its bits
    const auto fixed = [](double v) { return qint64(std::floor(v * kLinearSteps + 0.5)); };
    auto made = std::make_shared<MatrixShaper>();
    std::array<qint64, 3> largestSum { 0x2000, 0x2000, 0x2000 };
    for (int k = 0; k < 3; ++k) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(from, kCurveTags[k]));
        if (!curve)
            return nullptr;
        std::array<qint64, 3> largestShare {};
        for (int i = 0; i < 256; ++i) {
            const float linear = cmsEvalToneCurveFloat(curve, float(i / 255.0));
            if (!(std::abs(linear) < kLargest))
                return nullptr;
            for (int c = 0; c < 3; ++c) {
                if (!(std::abs(matrix.v[c].n[k]) < kLargest))
                    return nullptr;
                const qint64 share = fixed(matrix.v[c].n[k]) * fixed(linear);
                largestShare[c] = std::max(largestShare[c], std::abs(share));
                made->columns[k][i].shares[c] = qint32(std::clamp<qint64>(share, INT32_MIN, INT32_MAX));
            }
        }
        for (int c = 0; c < 3; ++c)
            largestSum[c] += largestShare[c];
    }
    // The three shares and the rounding are summed in 32 bits, as the engine sums them.
    if (*std::max_element(largestSum.begin(), largestSum.end()) > INT32_MAX)
        return nullptr;
    made->tables.reserve(3);
    for (int c = 0; c < 3; ++c) {
        const auto* screenCurve = static_cast<const cmsToneCurve*>(cmsReadTag(to, kCurveTags[c]));
        if (!screenCurve)
            return nullptr;
        const std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)> back(
            cmsReverseToneCurve(screenCurve), cmsFreeToneCurve);
        if (!back)
            return nullptr;
        MatrixShaper::Steps steps;
        for (int i = 0; i <= kLinearSteps; ++i) {
            const float level = cmsEvalToneCurveFloat(back.get(), float(i / double(kLinearSteps)));
            steps[std::size_t(i)] = eightBitsOf(std::isnan(level) ? 0.0F : std::clamp(level, 0.0F, 1.0F));
        }
        // One table for channels of one curve: the pixel's look-ups then stay within the first-level cache.
        const auto same = std::find(made->tables.begin(), made->tables.end(), steps);
        made->out[c] = same != made->tables.end() ? same->data() : made->tables.emplace_back(steps).data();
    }
    return made;
}

/** Converts a row of 32-bit RGB pixels in place; alpha is kept. */
void convertRgbRow(const MatrixShaper& m, QRgb* row, std::size_t width)
{
    for (std::size_t x = 0; x < width; ++x) {
        const QRgb p = row[x];
        const auto& r = m.columns[0][qRed(p)].shares;
        const auto& g = m.columns[1][qGreen(p)].shares;
        const auto& b = m.columns[2][qBlue(p)].shares;
#ifdef __SSE2__
        // The same sums four lanes at a time; the clamp to 0..1 in 16 bits, where SSE2 has a minimum and maximum.
        __m128i sum = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.data())),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.data())));
        sum = _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data())));
        sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(0x2000)), 14);
        __m128i linear = _mm_packs_epi32(sum, sum);
        linear = _mm_min_epi16(_mm_max_epi16(linear, _mm_setzero_si128()), _mm_set1_epi16(kLinearSteps));
        const auto channel = [&](int c) { return QRgb(m.out[c][_mm_extract_epi16(linear, 0)]); };
        const QRgb red = channel(0);
        linear = _mm_srli_si128(linear, 2);
        const QRgb green = channel(1);
        linear = _mm_srli_si128(linear, 2);
        const QRgb blue = channel(2);
#else
        const auto channel = [&](int c) {
            const qint32 linear = (r[c] + g[c] + b[c] + 0x2000) >> 14;
            return QRgb(m.out[c][std::clamp(linear, 0, kLinearSteps)]);
        };
        const QRgb red = channel(0);
        const QRgb green = channel(1);
        const QRgb blue = channel(2);
#endif
        row[x] = (p & 0xff000000U) | (red << 16) | (green << 8) | blue;
    }
}

/** Converts a row of 32-bit grey pixels (R = G = B) in place; alpha is kept. */
void convertGreyRow(const GreyLevels& levels, QRgb* row, std::size_t width)
{
    for (std::size_t x = 0; x < width; ++x)
        row[x] = (row[x] & 0xff000000U) | levels[qBlue(row[x])];
}

/**
 * Whether the shortcut gives the engine's own pixels, within a level, over
 * a grid of the whole cube: a profile the shortcut reads otherwise than the
 * engine leaves the work to the engine.
 */
bool agreesWithEngine(const MatrixShaper& shortcut, cmsHTRANSFORM transform)
{
    std::vector<QRgb> grid;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5)
                grid.push_back(qRgb(r, g, b));
    std::vector<QRgb> engines(grid.size());
    cmsDoTransform(transform, grid.data(), engines.data(), cmsUInt32Number(grid.size()));
    convertRgbRow(shortcut, grid.data(), grid.size());
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const QRgb a = grid[i];
        const QRgb b = engines[i];
        if (!near(qRed(a), qRed(b)) || !near(qGreen(a), qGreen(b)) || !near(qBlue(a), qBlue(b)))
            return false;
    }
    return true;
}

/** A grey profile's every level through the engine. */
std::shared_ptr<GreyLevels> greyLevelsOf(cmsHTRANSFORM transform)
{
    auto levels = std::make_shared<GreyLevels>();
    for (int v = 0; v < 256; ++v)
        (*levels)[std::size_t(v)] = qRgb(v, v, v);
    cmsDoTransform(transform, levels->data(), levels->data(), cmsUInt32Number(levels->size()));
    for (QRgb& level : *levels)
        level &= 0x00ffffffU;
    return levels;
}

/** The shortcut for a transform's pixels, where there is one. */
void addShortcut(Conversion& conversion, cmsHPROFILE from, cmsHPROFILE to, const Layout& layout)
{
    cmsHTRANSFORM transform = conversion.transform.get();
    if (layout.input == kGreyIn32) {
        conversion.greyLevels = greyLevelsOf(transform);
    } else if (layout.input == kPixel32 && layout.output == kPixel32) {
        std::shared_ptr<MatrixShaper> shortcut = matrixShaperOf(from, to);
        if (shortcut && agreesWithEngine(*shortcut, transform))
            conversion.matrixShaper = std::move(shortcut);
    }
}

Conversion makeConversion(QByteArrayView icc, const QByteArray& screenIcc, const Layout& layout)
{
    const Profile from = openProfile(icc);
    Profile to = openProfile(screenIcc);
    if (!to) // a screen profile the engine cannot use counts as sRGB
        to = openProfile({});
    if (!from || !to || cmsGetColorSpace(to.get()) != cmsSigRgbData)
        return {};
    const cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION | (layout.copyAlpha ? cmsFLAGS_COPY_ALPHA : 0);
    cmsHTRANSFORM made = cmsCreateTransformTHR(
        engine(), from.get(), layout.input, to.get(), layout.output, INTENT_RELATIVE_COLORIMETRIC, flags);
    if (!made)
        return {};
    Conversion conversion { std::shared_ptr<void>(made, cmsDeleteTransform), nullptr, nullptr, false };
    conversion.identity = movesNothing(made, layout);
    if (!conversion.identity)
        addShortcut(conversion, from.get(), to.get(), layout);
    return conversion;
}

Conversion conversionFor(QByteArrayView icc, const Screen& screen, const Layout& layout)
{
    static std::mutex lock;
    static std::map<CacheKey, Conversion> cache;
    const CacheKey key { digestOf(icc), screen.digest, layout.input, layout.output };
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (const auto found = cache.find(key); found != cache.end())
            return found->second;
    }
    // Made outside the lock: a large profile takes a while, and pictures of other profiles need not wait.
    Conversion made = makeConversion(icc, screen.profile, layout);
    const std::lock_guard<std::mutex> hold(lock);
    constexpr std::size_t kKeptConversions = 16;
    if (cache.size() >= kKeptConversions)
        cache.clear(); // the transforms in use live on in their users' copies
    cache.emplace(key, made);
    return made;
}

// --- pixels ---------------------------------------------------------------------------------------------

bool allGrey(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                return false;
        }
    }
    return true;
}

bool is32Bits(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

/** Rows of 32-bit pixels to convert: a band of a picture. */
struct Band {
    uchar* first; ///< the band's first row
    qsizetype stride;
    std::size_t width;
    int rows;
};

/** Converts a band in place: by a shortcut where there is one, else by the engine, alpha kept by hand where it does not
 * copy it. */
void convertBand(const Conversion& conversion, const Layout& layout, const Band& band)
{
    const std::size_t width = band.width;
    const bool byEngine = !conversion.matrixShaper && !conversion.greyLevels;
    std::vector<uchar> alpha(layout.copyAlpha || !byEngine ? 0 : width);
    constexpr std::size_t kAlphaByte = kLittleEndian ? 3 : 0;
    for (int y = 0; y < band.rows; ++y) {
        uchar* row = band.first + band.stride * y;
        if (conversion.matrixShaper) {
            convertRgbRow(*conversion.matrixShaper, reinterpret_cast<QRgb*>(row), width);
            continue;
        }
        if (conversion.greyLevels) {
            convertGreyRow(*conversion.greyLevels, reinterpret_cast<QRgb*>(row), width);
            continue;
        }
        for (std::size_t x = 0; x < alpha.size(); ++x)
            alpha[x] = layout.opaque ? 255 : row[x * 4 + kAlphaByte];
        cmsDoTransform(conversion.transform.get(), row, row, cmsUInt32Number(width));
        for (std::size_t x = 0; x < alpha.size(); ++x)
            row[x * 4 + kAlphaByte] = alpha[x];
    }
}

/**
 * Converts every row in place, a large picture in bands on every core
 * unless told to keep to one: the engine's transforms and the shortcuts may
 * be used by several threads at once.
 */
void convertRows(const Conversion& conversion, const Layout& layout, QImage& image, Cores cores = Cores::All)
{
    constexpr qint64 kPixelsPerBand = qint64(256) * 1024;
    const qint64 area = qint64(image.width()) * image.height();
    const unsigned threads = cores == Cores::One ? 1U : std::max(1U, std::thread::hardware_concurrency());
    const int bands = int(std::clamp<qint64>(area / kPixelsPerBand, 1, threads));
    const int rowsPerBand = (image.height() + bands - 1) / bands;
    uchar* const pixels = image.bits(); // detached here, once, before the threads share the rows
    const qsizetype stride = image.bytesPerLine();
    const auto bandAt = [&](int band) {
        const int first = band * rowsPerBand;
        return Band { pixels + stride * first, stride, std::size_t(image.width()),
            std::max(0, std::min(image.height(), first + rowsPerBand) - first) };
    };
    std::vector<std::thread> helpers;
    for (int band = 1; band < bands; ++band)
        helpers.emplace_back([&conversion, &layout, band = bandAt(band)] { convertBand(conversion, layout, band); });
    convertBand(conversion, layout, bandAt(0));
    for (std::thread& helper : helpers)
        helper.join();
}

/** A palette picture: only its colours are converted. */
bool convertPalette(QImage& image, QByteArrayView icc, const Screen& screen, bool grey)
{
    QList<QRgb> table = image.colorTable();
    QImage colours(reinterpret_cast<uchar*>(table.data()), int(table.size()), 1, QImage::Format_ARGB32);
    if (grey && !allGrey(colours))
        return false;
    const Layout layout { grey ? kGreyIn32 : kPixel32, kPixel32, !grey, false };
    const Conversion conversion = conversionFor(icc, screen, layout);
    if (!conversion.transform)
        return false;
    if (conversion.identity)
        return true;
    convertRows(conversion, layout, colours);
    image.setColorTable(table);
    return true;
}

} // namespace

QByteArray rgbProfile(const Primaries& p, double redGamma, double greenGamma, double blueGamma)
{
    const double values[] = { p.whiteX, p.whiteY, p.redX, p.redY, p.greenX, p.greenY, p.blueX, p.blueY };
    for (const double v : values) {
        if (!std::isfinite(v) || v < 0.0 || v > 1.0)
            return {};
    }
    for (const double gamma : { redGamma, greenGamma, blueGamma }) {
        if (!std::isfinite(gamma) || gamma < 0.1 || gamma > 10.0)
            return {};
    }
    if (p.whiteY <= 0.0 || p.redY <= 0.0 || p.greenY <= 0.0 || p.blueY <= 0.0)
        return {};
    const cmsCIExyY white { p.whiteX, p.whiteY, 1.0 };
    const cmsCIExyYTRIPLE primaries { { p.redX, p.redY, 1.0 }, { p.greenX, p.greenY, 1.0 }, { p.blueX, p.blueY, 1.0 } };
    cmsToneCurve* curves[3] = { cmsBuildGamma(engine(), redGamma), cmsBuildGamma(engine(), greenGamma),
        cmsBuildGamma(engine(), blueGamma) };
    QByteArray bytes;
    if (curves[0] && curves[1] && curves[2]) {
        const Profile made { cmsCreateRGBProfileTHR(engine(), &white, &primaries, curves), cmsCloseProfile };
        cmsUInt32Number size = 0;
        if (made && cmsSaveProfileToMem(made.get(), nullptr, &size) && size > 0) {
            bytes.resize(qsizetype(size));
            if (!cmsSaveProfileToMem(made.get(), bytes.data(), &size))
                bytes.clear();
        }
    }
    for (cmsToneCurve* curve : curves) {
        if (curve)
            cmsFreeToneCurve(curve);
    }
    return bytes;
}

bool isCmykProfile(QByteArrayView profile)
{
    return !profile.isEmpty() && headerSpace(profile) == cmsSigCmykData;
}

bool toScreenColours(QImage& image, QByteArrayView icc, Pixels pixels, Cores cores)
{
    if (image.isNull())
        return true;
    if (profilesIgnored() && !icc.isEmpty())
        return pixels == Pixels::Rgb ? toScreenColours(image, {}, Pixels::Rgb, cores) : false;
    const Screen screen = currentScreen();
    if (icc.isEmpty() && screen.profile.isEmpty() && pixels == Pixels::Rgb)
        return true; // sRGB on an sRGB screen: nothing to convert
    if (icc.size() > kLargestProfile)
        return false;
    const cmsUInt32Number space = headerSpace(icc);
    const bool cmyk = pixels == Pixels::InvertedCmyk;
    if (cmyk != (space == cmsSigCmykData) || (!cmyk && space != cmsSigRgbData && space != cmsSigGrayData))
        return false;
    const bool grey = space == cmsSigGrayData;
    if (image.colorCount() > 0 && !cmyk)
        return convertPalette(image, icc, screen, grey);
    if (!is32Bits(image.format()) && cmyk)
        return false;
    Layout layout { kPixel32, kPixel32, true, false };
    if (cmyk)
        layout = { TYPE_CMYK_8_REV, kPixel32, false, true };
    else if (grey)
        layout = { kGreyIn32, kPixel32, false, false };
    else if (image.format() == QImage::Format_ARGB32_Premultiplied)
        layout = { kPixel32Premultiplied, kPixel32Premultiplied, true, false };
    const Conversion conversion = conversionFor(icc, screen, layout);
    if (!conversion.transform)
        return false;
    if (conversion.identity)
        return true;
    if (!is32Bits(image.format()))
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (grey && image.format() == QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32);
    if (grey && !allGrey(image))
        return false;
    convertRows(conversion, layout, image, cores);
    return true;
}

void setProfilesIgnored(bool ignored)
{
    profilesIgnored() = ignored;
}

void setScreenProfile(const QByteArray& profile)
{
    const std::lock_guard<std::mutex> hold(screenLock());
    screenState() = { profile, digestOf(profile) };
}

QByteArray screenProfile()
{
    return currentScreen().profile;
}

} // namespace forms::colour
