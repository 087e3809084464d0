// SPDX-License-Identifier: MIT
// TIFF, read by libtiff from memory: the first directory, only the region a
// screen can show kept. Grey and RGB samples that libtiff's RGBA conversion
// leaves out (12 bits and other odd depths, signed integers, floating point
// of 16, 32 and 64 bits) are read row by row: signed samples offset to the
// middle of the scale, floats clipped to 0–1. Everything else goes through
// that conversion, asked for the kept region only. Before anything is
// allocated, the data must be able to hold the picture declared; every
// strip or tile is decoded, and any error libtiff reports refuses the file
// rather than showing what it read so far.
#include <cmath>
#include <cstring>
#include <memory>

#include <QFloat16>

#include <tiffio.h>

#include "pictures/readers/keptrows.h"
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

/** A sample as a fraction of full scale. */
struct SampleKind {
    uint16_t bits = 8;
    uint16_t format = SAMPLEFORMAT_UINT;
};

double unitOf(const uchar* row, qint64 index, const SampleKind& kind)
{
    const uint16_t bits = kind.bits;
    if (kind.format == SAMPLEFORMAT_IEEEFP) {
        const uchar* p = row + index * (bits / 8);
        if (bits == 16) {
            qfloat16 half;
            std::memcpy(&half, p, 2);
            return double(float(half));
        }
        if (bits == 64) {
            double value = 0;
            std::memcpy(&value, p, 8);
            return value;
        }
        float value = 0;
        std::memcpy(&value, p, 4);
        return value;
    }
    // Whole bytes come in the machine's order (libtiff swaps them); other depths are packed from the high bit.
    uint64_t value = 0;
    if (bits % 8 == 0) {
        const uchar* p = row + index * (bits / 8);
        if (bits == 8)
            value = p[0];
        else if (bits == 16)
            value = *reinterpret_cast<const uint16_t*>(p);
        else if (bits == 32)
            value = *reinterpret_cast<const uint32_t*>(p);
        else
            std::memcpy(&value, p, std::min<size_t>(bits / 8, 8)); // 24 bits, little-endian like the machine
    } else {
        const uint64_t first = uint64_t(index) * bits;
        for (uint16_t b = 0; b < bits; ++b) {
            const uint64_t at = first + b;
            value = (value << 1) | ((row[at >> 3] >> (7 - (at & 7))) & 1);
        }
    }
    const double full = bits >= 64 ? 18446744073709551615.0 : double((uint64_t(1) << bits) - 1);
    if (kind.format == SAMPLEFORMAT_INT) {
        // Offset, not wrapped: the most negative sample is black, zero the middle grey.
        const uint64_t half = uint64_t(1) << (bits - 1);
        return double(value ^ half) / full;
    }
    return double(value) / full;
}

int unitTo8(double value)
{
    return value > 0.0 ? (value >= 1.0 ? 255 : int(std::lround(value * 255.0))) : 0;
}

/** The layout of a grey or RGB picture read sample by sample. */
struct SampleLayout {
    uint16_t samples = 1;
    uint16_t colours = 1;
    SampleKind kind;
    bool alpha = false;
    bool inverted = false; ///< white is zero
};

/** Whether libtiff's RGBA conversion leaves the samples of this grey or RGB picture out. */
bool readBySample(TIFF* tiff, SampleLayout& f)
{
    uint16_t photometric = 0;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &f.kind.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &f.kind.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = f.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    if (!grey && photometric != PHOTOMETRIC_RGB)
        return false;
    const bool whole
        = f.kind.bits == 1 || f.kind.bits == 2 || f.kind.bits == 4 || f.kind.bits == 8 || f.kind.bits == 16;
    if (f.kind.format == SAMPLEFORMAT_UINT && whole)
        return false; // the RGBA conversion's own kinds
    f.colours = grey ? 1 : 3;
    f.alpha = f.samples > f.colours;
    f.inverted = photometric == PHOTOMETRIC_MINISWHITE;
    return planar == PLANARCONFIG_CONTIG && f.samples >= f.colours;
}

/** Whether readRowsBySample() can read samples of this kind. */
bool knownSampleKind(const SampleKind& kind)
{
    if (kind.format == SAMPLEFORMAT_IEEEFP)
        return kind.bits == 16 || kind.bits == 32 || kind.bits == 64;
    return (kind.format == SAMPLEFORMAT_UINT || kind.format == SAMPLEFORMAT_INT) && kind.bits >= 1 && kind.bits <= 32;
}

/** Every row, the kept ones converted; false on any error. */
bool readRowsBySample(TIFF* tiff, const Source& source, const SampleLayout& f, const QSize& whole, KeptRows& rows,
    int keptWidth, int keptHeight)
{
    const tmsize_t lineBytes = TIFFScanlineSize(tiff);
    if (TIFFIsTiled(tiff) || lineBytes < tmsize_t((qint64(whole.width()) * f.samples * f.kind.bits + 7) / 8))
        return false;
    QByteArray line(qsizetype(lineBytes), Qt::Uninitialized);
    auto* in = reinterpret_cast<uchar*>(line.data());
    for (int y = 0; y < whole.height(); ++y) {
        if (TIFFReadScanline(tiff, in, uint32_t(y), 0) < 0 || source.failed)
            return false;
        if (y >= keptHeight)
            continue; // decoded and checked, not kept
        QRgb* out = rows.row(y);
        for (int x = 0; x < keptWidth; ++x) {
            const qint64 at = qint64(x) * f.samples;
            const auto sample = [&](int c) {
                const double unit = unitOf(in, at + c, f.kind);
                return unitTo8(f.inverted && c < f.colours ? 1.0 - unit : unit);
            };
            const int r = sample(0);
            const int g = f.colours == 3 ? sample(1) : r;
            const int b = f.colours == 3 ? sample(2) : r;
            out[x] = qRgba(r, g, b, f.alpha ? sample(f.colours) : 255);
        }
    }
    return true;
}

Result readBySample(TIFF* tiff, const Source& source, const SampleLayout& f, const QSize& whole, const Limits& limits)
{
    if (!knownSampleKind(f.kind))
        return { Outcome::Malformed, {} };
    const QRect keep = keptRect(whole, limits);
    if (KeptRows::bytesFor(whole, keep) + qint64(TIFFScanlineSize64(tiff)) > limits.budget)
        return { Outcome::TooLarge, {} };
    KeptRows rows(whole, keep, f.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (rows.isNull())
        return { Outcome::TooLarge, {} };
    if (!readRowsBySample(tiff, source, f, whole, rows, keep.width(), keep.height()))
        return { Outcome::Malformed, {} };
    return { Outcome::Decoded, rows.take(), whole };
}

/** The largest strip or tile decoded whole; a larger strip is decoded a row at a time. */
constexpr tmsize_t kLargestChunk = tmsize_t(16) << 20;

/** Decodes every strip or tile, keeping nothing, so that damage outside the kept region counts too. */
bool decodesWhole(TIFF* tiff, const Source& source, qint64 budget)
{
    const bool tiled = TIFFIsTiled(tiff);
    const tmsize_t chunk = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    if (chunk > 0 && chunk <= std::min<qint64>(kLargestChunk, budget)) {
        QByteArray buffer(qsizetype(chunk), Qt::Uninitialized);
        for (uint32_t i = 0; i < count; ++i) {
            const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff, i, buffer.data(), chunk)
                                       : TIFFReadEncodedStrip(tiff, i, buffer.data(), chunk);
            if (got < 0 || source.failed)
                return false;
        }
        return true;
    }
    // A strip larger than that (one strip for the whole picture) is decoded a row at a time.
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (tiled || planar != PLANARCONFIG_CONTIG)
        return false;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    QByteArray line(qsizetype(TIFFScanlineSize(tiff)), Qt::Uninitialized);
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0 || source.failed)
            return false;
    }
    return true;
}

/**
 * Whether the picture is one strip too large to decode whole, of rows the
 * RGBA conversion can take one at a time: libtiff's own reading of the
 * region would allocate the whole strip.
 */
bool convertsRowByRow(TIFF* tiff, const TIFFRGBAImage& rgba)
{
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    return !TIFFIsTiled(tiff) && TIFFStripSize(tiff) > kLargestChunk && planar == PLANARCONFIG_CONTIG && rgba.isContig
        && rgba.put.contig && rgba.photometric != PHOTOMETRIC_YCBCR && rgba.orientation == ORIENTATION_TOPLEFT;
}

/** Every row decoded, the kept ones converted to RGBA into raster; false on any error. */
bool convertRows(TIFF* tiff, const Source& source, TIFFRGBAImage& rgba, uint32_t* raster, const QSize& kept)
{
    QByteArray line(qsizetype(TIFFScanlineSize(tiff)), Qt::Uninitialized);
    auto* in = reinterpret_cast<unsigned char*>(line.data());
    for (uint32_t y = 0; y < rgba.height; ++y) {
        if (TIFFReadScanline(tiff, in, y, 0) < 0 || source.failed)
            return false;
        if (y < uint32_t(kept.height()))
            rgba.put.contig(&rgba, raster + qint64(y) * kept.width(), 0, y, uint32_t(kept.width()), 1, 0, 0, in);
    }
    return true;
}

/** The kept region through libtiff's RGBA conversion, which gives premultiplied pixels. */
Result readRgba(TIFF* tiff, const Source& source, const QSize& whole, const Limits& limits)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff, message))
        return { Outcome::Malformed, {} };
    const QRect keep = keptRect(whole, limits);
    if (qint64(keep.width()) * keep.height() * 4 > limits.budget)
        return { Outcome::TooLarge, {} };
    QImage image(keep.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    TIFFRGBAImage rgba {};
    if (!TIFFRGBAImageBegin(&rgba, tiff, 1, message))
        return { Outcome::Malformed, {} };
    rgba.req_orientation = ORIENTATION_TOPLEFT;
    auto* raster = reinterpret_cast<uint32_t*>(image.bits());
    bool read = false;
    if (convertsRowByRow(tiff, rgba)) {
        read = convertRows(tiff, source, rgba, raster, keep.size());
        TIFFRGBAImageEnd(&rgba);
    } else {
        const int got = TIFFRGBAImageGet(&rgba, raster, uint32_t(keep.width()), uint32_t(keep.height()));
        TIFFRGBAImageEnd(&rgba);
        read = got && !source.failed && decodesWhole(tiff, source, limits.budget - image.sizeInBytes());
    }
    if (!read)
        return { Outcome::Malformed, {} };
    for (qint64 i = 0, n = qint64(image.width()) * image.height(); i < n; ++i) {
        const uint32_t p = raster[i]; // ABGR
        raster[i] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)));
    }
    image.convertTo(QImage::Format_ARGB32);
    return { Outcome::Decoded, std::move(image), whole };
}

/**
 * The fewest bytes of data that can hold a picture of rawBytes at the
 * compression's best: one bit a row for fax coding, one a block of the
 * smallest component (chroma a quarter of each way) for JPEG, runs of 128
 * in two bytes for PackBits, LZW's and Deflate's longest strings, and a
 * generous bound for the coders whose best is not known here.
 */
qint64 leastDataBytes(uint16_t compression, qint64 rawBytes, const QSize& whole)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return rawBytes;
    case COMPRESSION_PACKBITS:
        return rawBytes / 64;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return whole.height() / 8;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return qint64(whole.width() / 32) * (whole.height() / 32) / 8;
    case COMPRESSION_LZW:
        return rawBytes / 4096;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return rawBytes / 1032;
    default:
        return rawBytes / 32768;
    }
}

/** Whether the strips or tiles hold at least what the declared picture needs at its compression's best. */
bool dataCanHold(TIFF* tiff, qint64 fileBytes, const QSize& whole)
{
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const qint64 rawBytes = (qint64(whole.width()) * samples * bits + 7) / 8 * whole.height();
    const bool tiled = TIFFIsTiled(tiff);
    const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    qint64 stored = 0;
    for (uint32_t i = 0; i < count && stored < fileBytes; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tiff, i);
        const uint64_t bytes = TIFFGetStrileByteCount(tiff, i);
        if (offset < uint64_t(fileBytes))
            stored += qint64(std::min<uint64_t>(bytes, uint64_t(fileBytes) - offset));
    }
    return std::min(stored, fileBytes) >= leastDataBytes(compression, rawBytes, whole);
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

namespace {

/** The directory's ICC colour profile; empty without one. */
QByteArray iccProfile(TIFF* tiff)
{
    uint32_t length = 0;
    void* bytes = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &bytes) || !bytes)
        return {};
    return QByteArray(static_cast<const char*>(bytes), qsizetype(length));
}

} // namespace

Result readTiff(QByteArrayView data, const Limits& limits)
{
    if (!isTiff(data))
        return {};
    Source source { data };
    const TiffFile tiff = open(source, limits.budget);
    uint32_t width = 0;
    uint32_t height = 0;
    if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width)
        || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0
        || width > uint32_t(std::numeric_limits<int>::max()) || height > uint32_t(std::numeric_limits<int>::max()))
        return { Outcome::Malformed, {} };
    const QSize whole { int(width), int(height) };
    if (!dataCanHold(tiff.get(), data.size(), whole) || source.failed)
        return { Outcome::Malformed, {} };
    SampleLayout layout;
    Result result = readBySample(tiff.get(), layout) ? readBySample(tiff.get(), source, layout, whole, limits)
                                                     : readRgba(tiff.get(), source, whole, limits);
    result.profile = iccProfile(tiff.get());
    return result;
}

} // namespace forms::readers
