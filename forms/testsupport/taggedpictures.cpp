// SPDX-License-Identifier: MIT
#include "taggedpictures.h"

#include "filebytes.h"
#include "jpegwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryFile>
#include <QtEndian>

#include <jpeglib.h>
#include <lcms2.h>
#include <tiffio.h>
#include <zlib.h>

namespace forms::fixtures::tagged {

namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

QByteArray saved(cmsHPROFILE profile)
{
    // The profile is taken over and closed on every return, including the early one; a null
    // profile or a failed size query yields an empty array.
    const Profile owned(profile, cmsCloseProfile);
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size))
        return {};
    QByteArray bytes(qsizetype(size), '\0');
    // The first cmsSaveProfileToMem call, with a null buffer, only reports the size; this second
    // one writes into a buffer of that size.
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

cmsToneCurve* srgbCurve()
{
    // Parametric type 4 computes ((aX+b)^g) for X at or above d and cX below it, with g, a, b, c,
    // d in that order: X=0.5 gives (0.474+0.052)^2.4 ≈ 0.214, while X=0.02 gives 0.02/12.92 ≈
    // 0.0015.
    const cmsFloat64Number parameters[] = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
    return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

QByteArray rgb(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve)
{
    // All three channels share one curve, and rgb frees that curve afterwards, so each caller
    // passes a freshly built one.
    cmsToneCurve* curves[3] = { curve, curve, curve };
    QByteArray bytes = saved(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

const cmsCIExyY kD65 { 0.3127, 0.3290, 1.0 };
const cmsCIExyY kD50 { 0.3457, 0.3585, 1.0 };

Profile open(const QByteArray& icc)
{
    // An empty icc stands for sRGB here, so lcmsConverted treats a missing picture or screen
    // profile as sRGB; an unreadable one gives a null handle.
    return { icc.isEmpty() ? cmsCreate_sRGBProfile()
                           : cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())),
        cmsCloseProfile };
}

/**
 * A simple press: each ink takes its share of light away, spreading on the
 * paper (dot gain) and taking a little of the neighbouring colours; black
 * takes from all. The result in Lab.
 */
int pressSample(const cmsUInt16Number in[], cmsUInt16Number out[], void* toLab)
{
    // Inks are scaled to 0..1 and raised to 0.7 as dot gain, so 50% cyan acts as 0.5^0.7 ≈ 0.62;
    // black uses 0.8, so 50% acts as ≈ 0.57.
    const double c = std::pow(in[0] / 65535.0, 0.7);
    const double m = std::pow(in[1] / 65535.0, 0.7);
    const double y = std::pow(in[2] / 65535.0, 0.7);
    const double k = std::pow(in[3] / 65535.0, 0.8);
    // Pure cyan (c=1, others 0) gives rgb (0, 0.9, 1): its own channel is gone, and green loses a
    // tenth to the cyan term.
    const double rgb[3] = { (1 - c) * (1 - 0.1 * m) * (1 - k), (1 - m) * (1 - 0.15 * y) * (1 - 0.1 * c) * (1 - k),
        (1 - y) * (1 - 0.2 * m) * (1 - k) };
    cmsCIELab lab {};
    cmsDoTransform(toLab, rgb, &lab, 1);
    // The Lab result is encoded to 16 bits for the table; returning 1 tells lcms to go on
    // sampling.
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

/** Roughly the press backwards, Lab to inks, for the profile's output direction (black point detection uses it). */
int inkSample(const cmsUInt16Number in[], cmsUInt16Number out[], void* toRgb)
{
    cmsCIELab lab {};
    cmsLabEncoded2Float(&lab, in);
    double rgb[3] = {};
    cmsDoTransform(toRgb, &lab, rgb, 1);
    // Black is whatever the brightest channel leaves: rgb (0.2, 0.5, 0.8) gives k=0.2, cyan
    // (1-0.2-0.2)/0.8=0.75, magenta 0.375 and yellow 0.
    const double k = 1 - std::clamp(std::max({ rgb[0], rgb[1], rgb[2] }), 0.0, 1.0);
    for (int i = 0; i < 3; ++i) {
        // At full black every colour ink is 0, which also keeps (1 - k) from being a zero divisor.
        const double ink = k >= 1 ? 0 : std::clamp((1 - rgb[i] - k) / (1 - k), 0.0, 1.0);
        // The 1/0.7 power undoes pressSample's dot gain (0.75 becomes ≈ 0.66), but the neighbour
        // losses are not undone, so the round trip is only rough.
        out[i] = cmsUInt16Number(std::lround(std::pow(ink, 1 / 0.7) * 65535));
    }
    out[3] = cmsUInt16Number(std::lround(std::pow(k, 1 / 0.8) * 65535));
    return 1;
}

/** A lookup table between identity curves: the form lutAtoB and lutBtoA tags are written in. */
cmsPipeline* tableOf(int inputs, int outputs, cmsSAMPLER16 sampler, void* cargo)
{
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, cmsUInt32Number(inputs), cmsUInt32Number(outputs));
    // Nine grid points per input: the 4-input table samples pressSample 9^4 = 6561 times and the
    // 3-input one calls inkSample 729 times. The caller owns the returned pipeline.
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, cmsUInt32Number(inputs), cmsUInt32Number(outputs), nullptr);
    cmsStageSampleCLut16bit(table, sampler, cargo, 0);
    // Tone curves allocated with null curves are identities, so only the table shapes the colours.
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(inputs), nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, table);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(outputs), nullptr));
    return lut;
}

/** Qt's PNG of the picture, with a chunk put right after the header. */
QByteArray pngWith(const QImage& picture, bool grey, const QByteArray& chunk)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(grey ? picture.convertToFormat(QImage::Format_Grayscale8) : picture);
    // The 8-byte PNG signature plus IHDR (length 4, type 4, data 13, CRC 4 = 25), so the chunk
    // lands before every chunk Qt writes after the header; an empty chunk leaves the file
    // unchanged.
    constexpr int kAfterHeader = 8 + 25;
    return bytes.insert(kAfterHeader, chunk);
}

/** A BMP's file and info headers and its bottom-up 24-bit rows; the caller fills the header's colour fields. */
QByteArray bmpWithHeader(
    const QImage& picture, quint32 headerBytes, const QByteArray& colourFields, const QByteArray& after)
{
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, and (15+3)&~3 gives 16.
    const quint32 rowBytes = (quint32(picture.width()) * 3 + 3) & ~3U;
    // 14 is the size of the file header that precedes the info header.
    const quint32 pixelsAt = 14 + headerBytes;
    const quint32 pixelBytes = rowBytes * quint32(picture.height());
    QByteArray bytes("BM");
    // The file size counts after, so a profile appended past the pixels is inside the file.
    appendLe(bytes, pixelsAt + pixelBytes + quint32(after.size()), 4);
    appendLe(bytes, 0, 4);
    appendLe(bytes, pixelsAt, 4);
    appendLe(bytes, headerBytes, 4);
    appendLe(bytes, quint32(picture.width()), 4);
    appendLe(bytes, quint32(picture.height()), 4);
    appendLe(bytes, 1, 2);
    appendLe(bytes, 24, 2);
    appendLe(bytes, 0, 4); // no compression
    appendLe(bytes, pixelBytes, 4);
    // 2835 pixels per metre is about 72 dots per inch, both ways.
    appendLe(bytes, 2835, 4);
    appendLe(bytes, 2835, 4);
    appendLe(bytes, 0, 4);
    appendLe(bytes, 0, 4);
    bytes += QByteArray(16, '\0'); // the masks, unused without bit fields
    bytes += colourFields;
    // The fixed part through the masks is 56 bytes; resizing pads or cuts to the header size the
    // caller gave. For bmpOf's 64 bytes of fields, 120 bytes become 124, while calibratedBmpOf's
    // 52 fill 108 exactly.
    bytes.resize(14 + qsizetype(headerBytes), '\0');
    // BMP rows run bottom-up, so the last picture row is written first, each pixel blue, green,
    // red.
    for (int y = picture.height() - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            row.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
        row.resize(qsizetype(rowBytes), '\0');
        bytes += row;
    }
    return bytes + after;
}

} // namespace

QByteArray displayP3()
{
    return rgb(kD65, { { 0.680, 0.320, 1 }, { 0.265, 0.690, 1 }, { 0.150, 0.060, 1 } }, srgbCurve());
}

QByteArray adobeRgb()
{
    // 2.19921875 is 563/256, exactly representable as an 8.8 fixed-point gamma.
    return rgb(kD65, { { 0.64, 0.33, 1 }, { 0.21, 0.71, 1 }, { 0.15, 0.06, 1 } }, cmsBuildGamma(nullptr, 2.19921875));
}

QByteArray proPhotoLike()
{
    return rgb(
        kD50, { { 0.7347, 0.2653, 1 }, { 0.1596, 0.8404, 1 }, { 0.0366, 0.0001, 1 } }, cmsBuildGamma(nullptr, 1.8));
}

QByteArray linearRgb()
{
    return rgb(kD65, { { 0.64, 0.33, 1 }, { 0.30, 0.60, 1 }, { 0.15, 0.06, 1 } }, cmsBuildGamma(nullptr, 1.0));
}

QByteArray linearGrey()
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
    // cmsCreateGrayProfile does not take the curve over, so it is freed here after use.
    QByteArray bytes = saved(cmsCreateGrayProfile(&kD65, curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

QByteArray srgbProfile()
{
    return saved(cmsCreate_sRGBProfile());
}

QByteArray cmykProfile()
{
    const Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
    const Profile lab(cmsCreateLab4Profile(nullptr), cmsCloseProfile);
    // Both transforms work on doubles because the samplers pass double arrays: toLab serves
    // pressSample and toRgb serves inkSample. They must outlive tableOf, which samples through
    // them, and are deleted only afterwards.
    cmsHTRANSFORM toLab
        = cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHTRANSFORM toRgb
        = cmsCreateTransform(lab.get(), TYPE_Lab_DBL, srgb.get(), TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    // An output-class CMYK profile with a Lab connection space: AToB0 maps inks to Lab and BToA0
    // maps Lab back to inks.
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* forward = tableOf(4, 3, pressSample, toLab);
    cmsPipeline* backward = tableOf(3, 4, inkSample, toRgb);
    cmsWriteTag(profile, cmsSigAToB0Tag, forward);
    cmsWriteTag(profile, cmsSigBToA0Tag, backward);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(forward);
    cmsPipelineFree(backward);
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(toRgb);
    return saved(profile);
}

QImage sample(int width, int height, bool grey)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // std::max keeps one-pixel sizes from dividing by zero; across runs 0..255 left to
            // right, so the last column of any picture wider than one pixel is 255.
            const int across = x * 255 / std::max(1, width - 1);
            const int down = y * 255 / std::max(1, height - 1);
            QRgb p = qRgb(across, down, 255 - across);
            // In every block of 16 rows, the first 4 are grey ramps; elsewhere the leftmost eighth
            // holds dark colours, and the rest is the gradient.
            if (y % 16 < 4)
                p = qRgb(across, across, across); // grey ramps
            else if (x < width / 8)
                p = qRgb(down / 4, down / 8, down / 3); // dark colours
            // Grey pictures get equal channels, so jpegOf and tiffOf can take the red sample
            // alone.
            if (grey)
                p = qRgb(qGray(p), qGray(p), qGray(p));
            image.setPixel(x, y, p);
        }
    }
    return image;
}

QByteArray jpegOf(const QImage& picture, const QByteArray& profile, bool grey, int markerBytes)
{
    // The profile in markers of markerBytes each, written last first: readers join them by sequence number.
    const auto markers = [&](jpeg_compress_struct& info) {
        // Ceiling division: a 3000-byte profile with 1000-byte markers needs 3, written with
        // sequence numbers 3, 2, 1, so readers must sort them. The 12-byte identifier includes its
        // terminating NUL.
        const int count = profile.isEmpty() ? 0 : int((profile.size() + markerBytes - 1) / markerBytes);
        for (int i = count - 1; i >= 0; --i) {
            QByteArray marker = QByteArray("ICC_PROFILE", 12) + char(i + 1) + char(count);
            marker += profile.mid(qsizetype(i) * markerBytes, markerBytes);
            jpeg_write_marker(
                &info, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(marker.constData()), unsigned(marker.size()));
        }
    };
    const auto fill = [&](int y, JSAMPLE* row) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (grey) {
                // A grey row holds one sample per pixel and an RGB row holds three, packed red,
                // green, blue.
                row[x] = JSAMPLE(qRed(p));
            } else {
                JSAMPLE* samples = row + qsizetype(x) * 3;
                samples[0] = JSAMPLE(qRed(p));
                samples[1] = JSAMPLE(qGreen(p));
                samples[2] = JSAMPLE(qBlue(p));
            }
        }
    };
    return writtenJpeg(
        picture.width(), picture.height(), grey ? JCS_GRAYSCALE : JCS_RGB, grey ? 1 : 3, fill,
        [](jpeg_compress_struct& info) { jpeg_set_quality(&info, 95, TRUE); }, markers);
}

QByteArray cmykJpegOf(const QImage& inks, const QByteArray& profile)
{
    const auto markers = [&profile](jpeg_compress_struct& info) {
        if (!profile.isEmpty())
            jpeg_write_icc_profile(
                &info, reinterpret_cast<const JOCTET*>(profile.constData()), unsigned(profile.size()));
    };
    const auto fill = [&inks](int y, JSAMPLE* row) {
        // The scan line is read as four bytes per pixel in memory order; these bytes are the inks,
        // not Qt colours.
        const auto* in = inks.constScanLine(y);
        for (int i = 0; i < inks.width() * 4; ++i)
            row[i] = JSAMPLE(255 - in[i]); // inverted, as Adobe's writers store CMYK
    };
    return writtenJpeg(
        inks.width(), inks.height(), JCS_CMYK, 4, fill,
        [](jpeg_compress_struct& info) { jpeg_set_quality(&info, 95, TRUE); }, markers);
}

QImage decodedCmyk(const QByteArray& jpeg)
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(
        &info, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    // With jpeg_std_error's default handler, a bad stream ends the process instead of returning.
    jpeg_read_header(&info, TRUE);
    // Asking for CMYK output leaves four bytes per pixel, which fill each 32-bit row of the image
    // as raw ink bytes, the layout lcmsConverted reads back when cmyk is set.
    info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    QImage image(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = { image.scanLine(int(info.output_scanline)) };
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

QByteArray pngOf(const QImage& picture, const QByteArray& profile, bool grey)
{
    if (profile.isEmpty())
        return pngWith(picture, grey, {});
    // compressBound gives the worst-case zlib size; the buffer is cut to the real length
    // afterwards.
    QByteArray compressed(qsizetype(compressBound(uLong(profile.size()))), '\0');
    auto length = uLongf(compressed.size());
    compress(reinterpret_cast<Bytef*>(compressed.data()), &length, reinterpret_cast<const Bytef*>(profile.constData()),
        uLong(profile.size()));
    compressed.truncate(qsizetype(length));
    // The iCCP payload is the profile name "icc" with its NUL, a compression-method byte of 0, and
    // the zlib stream.
    return pngWith(picture, grey, pngChunk("iCCP", QByteArray("icc", 4) + char(0) + compressed));
}

QByteArray pngWithGamma(const QImage& picture, double gamma)
{
    QByteArray value;
    // gAMA stores the gamma times 100000, big-endian: 0.45455 is stored as 45455.
    appendBe(value, quint32(std::lround(gamma * 100000)), 4);
    return pngWith(picture, false, pngChunk("gAMA", value));
}

QByteArray tiffOf(const QImage& picture, const QByteArray& profile, bool grey)
{
    QTemporaryFile file;
    // The temporary file is opened only to create a name, then closed so libtiff can open it by
    // name; it is removed when file goes out of scope.
    if (!file.open())
        return {};
    file.close();
    TIFF* tiff = TIFFOpen(QFile::encodeName(file.fileName()).constData(), "w");
    if (!tiff)
        return {};
    const int channels = grey ? 1 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(picture.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(picture.height()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip holds every row, with no compression.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(picture.height()));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (!profile.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData());
    std::vector<uchar> row(std::size_t(picture.width()) * std::size_t(channels));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            const uchar samples[3] = { uchar(qRed(p)), uchar(qGreen(p)), uchar(qBlue(p)) };
            // For grey, channels is 1, so only the red sample is kept.
            for (int c = 0; c < channels; ++c)
                row[std::size_t(x) * std::size_t(channels) + std::size_t(c)] = samples[c];
        }
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tiff);
    QFile written(file.fileName());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

QByteArray psdOf(const QImage& picture, const QByteArray& profile, bool grey)
{
    const int channels = grey ? 1 : 3;
    QByteArray bytes = psdStart(quint32(picture.width()), quint32(picture.height()), quint32(channels), grey ? 1 : 3);
    appendBe(bytes, 0, 4); // no colour mode data
    QByteArray resources;
    if (!profile.isEmpty()) {
        resources += "8BIM";
        appendBe(resources, 0x040f, 2);
        // The resource name is an empty Pascal string, padded to an even length, which makes two
        // zero bytes.
        appendBe(resources, 0, 2); // an empty name, padded
        appendBe(resources, quint32(profile.size()), 4);
        resources += profile;
        // Resource data is padded to an even length; the pad counts in the section length written
        // next.
        if (profile.size() % 2)
            resources += '\0';
    }
    appendBe(bytes, quint32(resources.size()), 4);
    bytes += resources;
    appendBe(bytes, 0, 4); // no layers
    // Compression 0 stores raw planes: all rows of the first channel, then the next.
    appendBe(bytes, 0, 2); // raw image data, channel after channel
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                bytes += char(c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p));
            }
        }
    }
    return bytes;
}

QByteArray bmpOf(const QImage& picture, const QByteArray& profile)
{
    QByteArray fields;
    appendLe(fields, profile.isEmpty() ? 0x73524742U : 0x4d424544U, 4); // 'sRGB' or 'MBED'
    fields += QByteArray(36 + 12, '\0'); // end points and gammas, unused
    appendLe(fields, 4, 4); // the intent: pictures
    const quint32 rowBytes = (quint32(picture.width()) * 3 + 3) & ~3U;
    // The profile follows the pixels and its offset counts from the info header: a 4×2 picture has
    // 12-byte rows, so its offset is 124 + 24 = 148. Without a profile, the offset is 0.
    appendLe(fields, profile.isEmpty() ? 0 : 124 + rowBytes * quint32(picture.height()), 4); // from the info header
    appendLe(fields, quint32(profile.size()), 4);
    return bmpWithHeader(picture, 124, fields, profile);
}

QByteArray calibratedBmpOf(const QImage& picture, double gamma)
{
    // sRGB's primaries in CIE XYZ (D65), as 2.30 fixed-point numbers, then 16.16 gammas.
    const double endPoints[9] = { 0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505 };
    QByteArray fields;
    appendLe(fields, 0, 4); // calibrated RGB
    for (const double v : endPoints)
        appendLe(fields, quint32(std::lround(v * double(1U << 30))), 4);
    for (int i = 0; i < 3; ++i)
        appendLe(fields, quint32(std::lround(gamma * 65536)), 4);
    return bmpWithHeader(picture, 108, fields, {});
}

QImage lcmsConverted(const QImage& decoded, const QByteArray& profile, const QByteArray& screen, bool grey, bool cmyk)
{
    const Profile from = open(profile);
    const Profile to = open(screen);
    // TYPE_CMYK_8_REV reads ink bytes inverted, matching how cmykJpegOf stores them; grey reads
    // only the red channel.
    const cmsUInt32Number input = cmyk ? TYPE_CMYK_8_REV : grey ? TYPE_GRAY_8 : TYPE_RGB_8;
    cmsHTRANSFORM transform = cmsCreateTransform(
        from.get(), input, to.get(), TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    // A null profile handle or an unusable pair makes the transform fail, and the result is a null
    // image.
    if (!transform)
        return {};
    const int channels = cmyk ? 4 : grey ? 1 : 3;
    QImage out(decoded.size(), QImage::Format_RGB32);
    std::vector<uchar> in(std::size_t(decoded.width()) * std::size_t(channels));
    std::vector<uchar> rgbRow(std::size_t(decoded.width()) * 3);
    for (int y = 0; y < decoded.height(); ++y) {
        for (int x = 0; x < decoded.width(); ++x) {
            const QRgb p = decoded.pixel(x, y);
            // In CMYK mode, the raw bytes of the 32-bit row are taken as inks, as decodedCmyk left
            // them; otherwise the channels come from the pixel's colour.
            const uchar* raw = decoded.constScanLine(y) + qsizetype(x) * 4;
            for (int c = 0; c < channels; ++c)
                in[std::size_t(x) * std::size_t(channels) + std::size_t(c)] = cmyk ? raw[c]
                                                                                   : uchar(c == 0   ? qRed(p)
                                                                                           : c == 1 ? qGreen(p)
                                                                                                    : qBlue(p));
        }
        cmsDoTransform(transform, in.data(), rgbRow.data(), cmsUInt32Number(decoded.width()));
        for (int x = 0; x < decoded.width(); ++x)
            out.setPixel(
                x, y, qRgb(rgbRow[std::size_t(x) * 3], rgbRow[std::size_t(x) * 3 + 1], rgbRow[std::size_t(x) * 3 + 2]));
    }
    cmsDeleteTransform(transform);
    return out;
}

double meanDifference(const QImage& a, const QImage& b)
{
    // A size mismatch or a null picture scores 255, the largest possible mean, so such a
    // comparison always counts as different.
    if (a.size() != b.size() || a.isNull())
        return 255.0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // The result is the mean absolute difference per channel on a 0..255 scale: in a 2×1 pair
    // whose one pixel differs by 30 in red, it is 30 / 6 = 5.
    return sum / (3.0 * a.width() * a.height());
}

} // namespace forms::fixtures::tagged
