// SPDX-License-Identifier: MIT
#include "pictures/colourconversion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include <QCryptographicHash>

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

struct Conversion {
    std::shared_ptr<void> transform; ///< null: the profile cannot be used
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
    Conversion conversion { std::shared_ptr<void>(made, cmsDeleteTransform), false };
    conversion.identity = movesNothing(made, layout);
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

/** Converts a band in place; alpha is kept by hand where the engine does not copy it. */
void convertBand(cmsHTRANSFORM transform, const Layout& layout, const Band& band)
{
    const std::size_t width = band.width;
    std::vector<uchar> alpha(layout.copyAlpha ? 0 : width);
    constexpr std::size_t kAlphaByte = kLittleEndian ? 3 : 0;
    for (int y = 0; y < band.rows; ++y) {
        uchar* row = band.first + band.stride * y;
        for (std::size_t x = 0; x < alpha.size(); ++x)
            alpha[x] = layout.opaque ? 255 : row[x * 4 + kAlphaByte];
        cmsDoTransform(transform, row, row, cmsUInt32Number(width));
        for (std::size_t x = 0; x < alpha.size(); ++x)
            row[x * 4 + kAlphaByte] = alpha[x];
    }
}

/**
 * Converts every row in place, a large picture in bands on every core: the
 * engine's transforms may be used by several threads at once.
 */
void convertRows(cmsHTRANSFORM transform, const Layout& layout, QImage& image)
{
    constexpr qint64 kPixelsPerBand = qint64(256) * 1024;
    const qint64 area = qint64(image.width()) * image.height();
    const int bands
        = int(std::clamp<qint64>(area / kPixelsPerBand, 1, std::max(1U, std::thread::hardware_concurrency())));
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
        helpers.emplace_back([transform, &layout, band = bandAt(band)] { convertBand(transform, layout, band); });
    convertBand(transform, layout, bandAt(0));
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
    convertRows(conversion.transform.get(), layout, colours);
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

bool toScreenColours(QImage& image, QByteArrayView icc, Pixels pixels)
{
    if (image.isNull())
        return true;
    if (profilesIgnored() && !icc.isEmpty())
        return pixels == Pixels::Rgb ? toScreenColours(image, {}) : false;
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
    convertRows(conversion.transform.get(), layout, image);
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
