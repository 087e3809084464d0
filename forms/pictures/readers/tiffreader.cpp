// SPDX-License-Identifier: MIT
// TIFF files that Qt's reader refuses, read by libtiff from memory: the
// first directory, through libtiff's RGBA conversion, and floating-point
// samples (32 and 64 bits, grey or RGB, with or without alpha),
// which that conversion leaves out, clipped to 0–1. Any error libtiff
// reports refuses the file rather than showing what it read so far.
#include <cmath>
#include <cstring>
#include <memory>

#include <tiffio.h>

#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

/** The file in memory as libtiff reads it, and whether libtiff reported an error. */
struct Source {
    QByteArrayView data;
    qint64 at = 0;
    bool failed = false;
};

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* source = static_cast<Source*>(handle);
    const qint64 count = std::clamp<qint64>(source->data.size() - source->at, 0, size);
    if (count > 0)
        std::memcpy(buffer, source->data.data() + source->at, size_t(count));
    source->at += count;
    return tmsize_t(count);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<Source*>(handle);
    const qint64 base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->data.size() : 0;
    const qint64 to = base + qint64(offset);
    if (to < 0)
        return toff_t(-1);
    source->at = to;
    return toff_t(to);
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return toff_t(static_cast<Source*>(handle)->data.size());
}

int mapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapProc(thandle_t, void*, toff_t)
{
}

int errorHandler(TIFF*, void* user, const char*, const char*, va_list)
{
    static_cast<Source*>(user)->failed = true;
    return 1;
}

int warningHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // warnings are not the user's business
}

struct Closer {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, Closer>;

TiffFile open(Source& source, qint64 budget)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(budget));
    TIFFOpenOptionsSetErrorHandlerExtR(options, errorHandler, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, warningHandler, &source);
    TiffFile tiff(TIFFClientOpenExt(
        "picture", "rm", &source, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc, options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

double floatSample(const uchar* p, uint16_t bits)
{
    if (bits == 64) {
        double value = 0;
        std::memcpy(&value, p, 8);
        return value;
    }
    float value = 0;
    std::memcpy(&value, p, 4);
    return value;
}

int unitTo8(double value)
{
    return value > 0.0 ? (value >= 1.0 ? 255 : int(std::lround(value * 255.0))) : 0;
}

/** The layout of a floating-point picture: samples per pixel, the colour ones and the bytes of each. */
struct FloatLayout {
    uint16_t samples = 1;
    uint16_t colours = 1;
    uint16_t bits = 32;
    bool alpha = false;
};

/** Grey or RGB floating-point samples, contiguous, strip by strip; false on any error. */
bool readFloatRows(TIFF* tiff, const Source& source, const FloatLayout& f, QImage& image)
{
    const tmsize_t lineBytes = TIFFScanlineSize(tiff);
    const qsizetype stride = f.bits / 8;
    if (lineBytes < tmsize_t(image.width()) * f.samples * stride || TIFFIsTiled(tiff))
        return false;
    QByteArray line(qsizetype(lineBytes), Qt::Uninitialized);
    auto* in = reinterpret_cast<uchar*>(line.data());
    for (int y = 0; y < image.height(); ++y) {
        if (TIFFReadScanline(tiff, in, uint32_t(y), 0) < 0 || source.failed)
            return false;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const uchar* pixel = in + qint64(x) * f.samples * stride;
            const int r = unitTo8(floatSample(pixel, f.bits));
            const int g = f.colours == 3 ? unitTo8(floatSample(pixel + stride, f.bits)) : r;
            const int b = f.colours == 3 ? unitTo8(floatSample(pixel + 2 * stride, f.bits)) : r;
            const int a = f.alpha ? unitTo8(floatSample(pixel + f.colours * stride, f.bits)) : 255;
            out[x] = qRgba(r, g, b, a);
        }
    }
    return true;
}

Result readFloat(TIFF* tiff, const Source& source, QImage image)
{
    FloatLayout f;
    uint16_t photometric = 0;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &f.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = f.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    f.colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    const bool knownKind = photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_MINISBLACK;
    // Half and 24-bit floats are left out: libtiff hands them on as they are stored.
    if (!knownKind || planar != PLANARCONFIG_CONTIG || f.samples < f.colours || !(f.bits == 32 || f.bits == 64))
        return { Outcome::Malformed, {} };
    f.alpha = f.samples > f.colours;
    image = image.convertToFormat(f.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!readFloatRows(tiff, source, f, image))
        return { Outcome::Malformed, {} };
    return { Outcome::Decoded, std::move(image) };
}

/** Everything else through libtiff's RGBA conversion, which gives premultiplied pixels. */
Result readRgba(TIFF* tiff, const Source& source, QImage image)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff, message))
        return { Outcome::Malformed, {} };
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto* raster = reinterpret_cast<uint32_t*>(image.bits());
    if (!TIFFReadRGBAImageOriented(
            tiff, uint32_t(image.width()), uint32_t(image.height()), raster, ORIENTATION_TOPLEFT, 1)
        || source.failed)
        return { Outcome::Malformed, {} };
    for (qint64 i = 0, n = qint64(image.width()) * image.height(); i < n; ++i) {
        const uint32_t p = raster[i]; // ABGR
        raster[i] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)));
    }
    return { Outcome::Decoded, image.convertToFormat(QImage::Format_ARGB32) };
}

} // namespace

bool isTiff(QByteArrayView head)
{
    // Classic and BigTIFF, little- and big-endian.
    for (const char* signature : { "II*\0", "MM\0*", "II+\0", "MM\0+" }) {
        if (head.startsWith(QByteArrayView(signature, 4)))
            return true;
    }
    return false;
}

Result readTiff(QByteArrayView data, qint64 budget)
{
    if (!isTiff(data))
        return {};
    Source source { data };
    const TiffFile tiff = open(source, budget);
    uint32_t width = 0;
    uint32_t height = 0;
    if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width)
        || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0)
        return { Outcome::Malformed, {} };
    if (uint64_t(width) * height > uint64_t(budget / 4))
        return { Outcome::TooLarge, {} };
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
    return format == SAMPLEFORMAT_IEEEFP ? readFloat(tiff.get(), source, std::move(image))
                                         : readRgba(tiff.get(), source, std::move(image));
}

} // namespace forms::readers
