// SPDX-License-Identifier: MIT
// Small files that declare huge pictures, made here, one for each reader and
// container: each is refused, or shown as the region a screen can show,
// without the memory its declared size would take. And grey TIFF samples
// that the RGBA conversion leaves out, against the rows they must give.
#include <gtest/gtest.h>

#include <cstring>

#include <QGuiApplication>
#include <QPixmap>
#include <QtEndian>

#include <jpeglib.h>
#include <zlib.h>

#include "errornumber.h"
#include "pictures/loadpicture.h"
#include "pictures/region.h"
#include "picturetestkit.h"
#include "temptree.h"

using namespace forms;
using fixtures::errorOf;

namespace {

void putBe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void putLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// --- PNG ---

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    putBe(chunk, quint32(data.size()), 4);
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    putBe(chunk, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), 4);
    return chunk;
}

/** A white 1-bit grey PNG of side × side, its rows all there, deflated: a few hundred kilobytes. */
QByteArray whitePng(quint32 side, bool interlaced)
{
    QByteArray header;
    putBe(header, side, 4);
    putBe(header, side, 4);
    header.append(QByteArray::fromHex(interlaced ? "0100000001" : "0100000000"));
    // Each pass's rows: a filter byte and the pass's pixels, all set (white).
    struct Pass {
        quint32 x, y, dx, dy;
    };
    const QList<Pass> passes = interlaced ? QList<Pass> { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 },
        { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } }
                                          : QList<Pass> { { 0, 0, 1, 1 } };
    z_stream z {};
    deflateInit(&z, 9);
    QByteArray compressed;
    QByteArray out(1 << 16, '\0');
    const auto feed = [&](const QByteArray& row, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            compressed.append(out.constData(), out.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    };
    for (const Pass& pass : passes) {
        const quint32 width = side > pass.x ? (side - pass.x + pass.dx - 1) / pass.dx : 0;
        const quint32 height = side > pass.y ? (side - pass.y + pass.dy - 1) / pass.dy : 0;
        if (width == 0)
            continue;
        QByteArray row(qsizetype(1 + (width + 7) / 8), '\xff');
        row[0] = 0;
        for (quint32 y = 0; y < height; ++y)
            feed(row, Z_NO_FLUSH);
    }
    feed({}, Z_FINISH);
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", compressed)
        + pngChunk("IEND", {});
}

/** An icon or cursor file whose one picture is png. */
QByteArray iconOf(const QByteArray& png, bool cursor = false)
{
    QByteArray icon;
    putLe(icon, 0, 2);
    putLe(icon, cursor ? 2 : 1, 2);
    putLe(icon, 1, 2);
    icon.append(QByteArray::fromHex("00000000"));
    putLe(icon, cursor ? 0 : 1, 2);
    putLe(icon, cursor ? 0 : 32, 2);
    putLe(icon, quint32(png.size()), 4);
    putLe(icon, 22, 4);
    return icon + png;
}

// --- JPEG ---

/** A JPEG of a flat grey picture written by libjpeg: components 1, 3 or 4 (CMYK), coded as asked. */
QByteArray jpegOf(int width, int height, int components, bool arithmetic, bool progressive)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    info.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * components, 200);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}

/** jpeg with the size in its frame header replaced: the data stays that of the small picture. */
QByteArray declaring(QByteArray jpeg, quint16 width, quint16 height)
{
    for (qsizetype at = 2; at + 9 < jpeg.size(); ++at) {
        const auto marker = uchar(jpeg[at + 1]);
        if (uchar(jpeg[at]) == 0xff && marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8
            && marker != 0xcc) {
            qToBigEndian<quint16>(height, jpeg.data() + at + 5);
            qToBigEndian<quint16>(width, jpeg.data() + at + 7);
            return jpeg;
        }
    }
    return {};
}

// --- QuickTime image and PICT ---

QByteArray imageDescription(const char* codec, int width, int height, qsizetype dataSize)
{
    QByteArray d;
    putBe(d, 86, 4);
    d.append(codec, 4);
    d.append(QByteArray(16, '\0'));
    putBe(d, 0, 4);
    putBe(d, 512, 4);
    putBe(d, quint32(width), 2);
    putBe(d, quint32(height), 2);
    putBe(d, 72 << 16, 4);
    putBe(d, 72 << 16, 4);
    putBe(d, quint32(dataSize), 4);
    putBe(d, 1, 2);
    d.append(QByteArray(32, '\0'));
    putBe(d, 24, 2);
    putBe(d, 0xffff, 2);
    return d;
}

QByteArray atom(const char* type, const QByteArray& content)
{
    QByteArray a;
    putBe(a, quint32(content.size() + 8), 4);
    return a + QByteArray(type, 4) + content;
}

QByteArray qtifOf(const char* codec, int width, int height, const QByteArray& data)
{
    return atom("idsc", imageDescription(codec, width, height, data.size())) + atom("idat", data);
}

/** A version 2 picture with the frame (0, 0, bottom, right), ready for its opcodes. */
QByteArray pictStart(quint32 bottom, quint32 right)
{
    QByteArray p(512, '\0');
    putBe(p, 0, 2);
    for (const quint32 v : { 0u, 0u, bottom, right })
        putBe(p, v, 2);
    return p + QByteArray::fromHex("001102ff0c00") + QByteArray(24, '\0');
}

/** A picture of a small frame whose QuickTime opcode carries a picture of codec, unscaled, at the top left. */
QByteArray pictWithQuickTime(const char* codec, int width, int height, const QByteArray& data)
{
    QByteArray body;
    putBe(body, 0, 2); // version
    for (const quint32 v : { 0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u }) // identity matrix
        putBe(body, v, 4);
    putBe(body, 0, 4); // no matte
    body.append(QByteArray(10, '\0'));
    for (const quint32 v : { 0u, 0u, quint32(height), quint32(width) }) // source rectangle
        putBe(body, v, 2);
    putBe(body, 0, 4);
    putBe(body, 0, 4); // no mask
    body += imageDescription(codec, width, height, data.size()) + data;
    QByteArray p = pictStart(64, 64);
    putBe(p, 0x8200, 2);
    putBe(p, quint32(body.size()), 4);
    p += body;
    if (p.size() % 2)
        p.append('\0');
    putBe(p, 0x00ff, 2);
    return p;
}

/** A picture of frame side × side with one 1 × 1 white BitsRect in it. */
QByteArray pictOfOneBit(quint32 side)
{
    QByteArray p = pictStart(side, side);
    putBe(p, 0x90, 2);
    putBe(p, 2, 2); // rowBytes, no pixel map
    for (int r = 0; r < 3; ++r) // bounds, source and destination
        for (const quint32 v : { 0u, 0u, 1u, 1u })
            putBe(p, v, 2);
    putBe(p, 0, 2);
    p.append(QByteArray::fromHex("0000"));
    putBe(p, 0x00ff, 2);
    return p;
}

// --- PSD ---

/** A 1 × 1 RGB PSD without a composite whose one layer, side × side of raw data it does not hold, lies outside. */
QByteArray psdWithLayerOutside(quint32 side)
{
    QByteArray psd("8BPS", 4);
    putBe(psd, 1, 2);
    psd.append(QByteArray(6, '\0'));
    putBe(psd, 3, 2);
    putBe(psd, 1, 4);
    putBe(psd, 1, 4);
    putBe(psd, 8, 2);
    putBe(psd, 3, 2);
    putBe(psd, 0, 4); // no colour mode data
    QByteArray resource("8BIM", 4);
    putBe(resource, 0x0421, 2); // version information: no composite stored
    resource.append(QByteArray(2, '\0'));
    putBe(resource, 5, 4);
    resource.append(QByteArray::fromHex("0000000100"));
    resource.append('\0');
    putBe(psd, quint32(resource.size()), 4);
    psd += resource;
    QByteArray record;
    for (const quint32 v : { 100u, 100u, 100u + side, 100u + side }) // top, left, bottom, right: below the canvas
        putBe(record, v, 4);
    putBe(record, 3, 2);
    for (quint32 c = 0; c < 3; ++c) {
        putBe(record, c, 2);
        putBe(record, 2, 4); // a compression word and nothing else
    }
    record.append("8BIMnorm", 8);
    record.append(QByteArray::fromHex("ff000000"));
    putBe(record, 12, 4); // extra data: no mask, no blending ranges, an empty name padded to four bytes
    putBe(record, 0, 4);
    putBe(record, 0, 4);
    putBe(record, 0, 4);
    QByteArray info;
    putBe(info, 1, 2);
    info += record;
    for (int c = 0; c < 3; ++c)
        putBe(info, 0, 2); // raw
    QByteArray layers;
    putBe(layers, quint32(info.size()), 4);
    layers += info;
    putBe(layers, 0, 4); // no global mask
    putBe(psd, quint32(layers.size()), 4);
    psd += layers;
    putBe(psd, 0, 2); // the blank composite, raw
    psd.append(QByteArray(3, '\0'));
    return psd;
}

// --- TIFF ---

struct TiffTag {
    quint16 tag;
    quint16 type; // 3 short, 4 long
    quint32 value;
};

/** A little-endian TIFF of one strip of data, uncompressed unless compression says otherwise. */
QByteArray tiffOf(quint32 width, quint32 height, quint16 bits, quint16 samples, quint16 format, const QByteArray& data,
    quint16 compression = 1, quint16 photometric = 1)
{
    const QList<TiffTag> tags { { 256, 4, width }, { 257, 4, height }, { 258, 3, bits }, { 259, 3, compression },
        { 262, 3, photometric }, { 273, 4, 0 }, { 277, 3, samples }, { 278, 4, height },
        { 279, 4, quint32(data.size()) }, { 339, 3, format } };
    QByteArray t("II*\0", 4);
    putLe(t, 8, 4);
    const quint32 dataAt = 8 + 2 + quint32(tags.size()) * 12 + 4;
    putLe(t, quint32(tags.size()), 2);
    for (const TiffTag& tag : tags) {
        putLe(t, tag.tag, 2);
        putLe(t, tag.type, 2);
        putLe(t, 1, 4);
        putLe(t, tag.tag == 273 ? dataAt : tag.value, tag.type == 3 ? 2 : 4);
        if (tag.type == 3)
            putLe(t, 0, 2);
    }
    putLe(t, 0, 4);
    return t + data;
}

struct Bomb {
    const char* name;
    const char* file;
    QByteArray bytes;
    int error; ///< 0 when shown
};

class PictureBombs : public testing::Test {
protected:
    void SetUp() override { setPictureRegion(QSize(640, 480)); }
    void TearDown() override
    {
        setPictureRegion(QSize());
        setPictureBudget(0);
    }
};

TEST_F(PictureBombs, EachDoorRefusesOrShowsTheRegionInLittleMemory)
{
    const QByteArray smallJpeg = jpegOf(16, 16, 3, false, false);
    const QByteArray jpegBomb = declaring(smallJpeg, 38000, 38000);
    // 12000 squared: 576 MB once decoded, quick to inflate and check.
    const QByteArray pngBomb = whitePng(12000, true);
    ASSERT_LT(pngBomb.size(), 1 << 20);
    const Bomb bombs[] = {
        { "rgb tiff declaring 38000 squared", "a.tif", tiffOf(38000, 38000, 8, 3, 1, QByteArray(16, 'x'), 1, 2),
            InvalidPicture },
        { "deflated tiff declaring 38000 squared", "b.tif", tiffOf(38000, 38000, 8, 3, 1, QByteArray(64, 'x'), 8, 2),
            InvalidPicture },
        { "psd layer outside a 1 x 1 canvas", "a.psd", psdWithLayerOutside(30000), 0 },
        { "jpeg in a quicktime image", "a.qtif", qtifOf("jpeg", 38000, 38000, jpegBomb), InvalidPicture },
        { "jpeg in a pict's quicktime opcode", "a.pict", pictWithQuickTime("jpeg", 38000, 38000, jpegBomb),
            InvalidPicture },
        { "png in a quicktime image", "b.qtif", qtifOf("png ", 12000, 12000, pngBomb), 0 },
        { "pict frame of 30000 squared", "b.pict", pictOfOneBit(30000), 0 },
        { "interlaced 1-bit png", "a.png", pngBomb, 0 },
        { "png in an icon", "a.ico", iconOf(pngBomb), 0 },
        { "png in a cursor", "a.cur", iconOf(pngBomb, true), 0 },
        { "png in an animated cursor", "a.ani", fixtures::aniOf(iconOf(pngBomb)), 0 },
        { "arithmetic progressive jpeg", "a.jpg", declaring(jpegOf(16, 16, 1, true, true), 38000, 38000), OutOfMemory },
        { "arithmetic progressive colour jpeg", "b.jpg", declaring(jpegOf(16, 16, 3, true, true), 25000, 25000),
            OutOfMemory },
    };
    fixtures::TempTree tree;
    for (const Bomb& bomb : bombs) {
        const QString path = tree.file(QString::fromLatin1(bomb.file), bomb.bytes);
        int error = -1;
        const qint64 growth = fixtures::peakMemoryGrowth([&] { error = errorOf(path); });
        EXPECT_EQ(error, bomb.error) << bomb.name;
        EXPECT_LT(growth, qint64(64) << 20) << bomb.name;
        EXPECT_LT(bomb.bytes.size(), 1 << 20) << bomb.name;
        if (bomb.error == 0) {
            const Picture picture = LoadPicture(path);
            EXPECT_LE(picture.pixmap().width(), 640) << bomb.name;
            EXPECT_LE(picture.pixmap().height(), 480) << bomb.name;
        }
    }
}

TEST_F(PictureBombs, ACmykJpegKeepsTheRegionOnly)
{
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("cmyk.jpg"), jpegOf(3000, 2000, 4, false, false));
    const Picture picture = LoadPicture(path);
    EXPECT_EQ(picture.pixmap().size(), QSize(640, 480));
    // Inverted CMYK of 200 in every ink: 200 * 200 / 255 of each colour.
    const QRgb pixel = picture.pixmap().toImage().pixel(10, 10);
    for (const int channel : { qRed(pixel), qGreen(pixel), qBlue(pixel) })
        EXPECT_NEAR(channel, 157, 2);
}

TEST_F(PictureBombs, TheBudgetCountsAShownPixmapAtItsRealDepth)
{
    // A 1-bit picture takes 32 bits a pixel once shown: two of them pass a budget made for one.
    fixtures::TempTree tree;
    QImage mono(256, 256, QImage::Format_Mono);
    mono.fill(1);
    const QString path = tree.file(QStringLiteral("mono.bmp"), QByteArray());
    ASSERT_TRUE(mono.save(path, "BMP"));
    setPictureBudget(256 * 256 * 4 + 256 * 256 * 2);
    const Picture shown = LoadPicture(path);
    EXPECT_EQ(errorOf(path), OutOfMemory);
}

TEST(GreyTiffs, OddDepthsSignedAndFloatingSamplesShowAsTheirValues)
{
    struct Row {
        const char* name;
        quint16 bits;
        quint16 format; // 1 unsigned, 2 signed, 3 floating point
        QByteArray data;
        QList<int> grey;
    };
    QByteArray twelve = QByteArray::fromHex("000fff8003e8"); // 0, 4095, 2048, 1000
    QByteArray signedSamples;
    for (const qint16 v : { qint16(-32768), qint16(-1), qint16(0), qint16(32767) })
        putLe(signedSamples, quint16(v), 2);
    QByteArray halves;
    for (const quint16 v : { 0x0000, 0x3c00, 0x3800, 0x4000 }) // 0, 1, 0.5, 2
        putLe(halves, v, 2);
    const Row rows[] = {
        { "12 bits", 12, 1, twelve, { 0, 255, 128, 62 } },
        { "signed 16 bits, offset", 16, 2, signedSamples, { 0, 127, 128, 255 } },
        { "16-bit floats, 0 to 1", 16, 3, halves, { 0, 255, 128, 255 } },
    };
    fixtures::TempTree tree;
    for (const Row& row : rows) {
        const QString path = tree.file(QStringLiteral("grey.tif"), tiffOf(4, 1, row.bits, 1, row.format, row.data));
        const QImage image = LoadPicture(path).pixmap().toImage();
        ASSERT_EQ(image.size(), QSize(4, 1)) << row.name;
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.pixel(x, 0), qRgb(row.grey[x], row.grey[x], row.grey[x])) << row.name << " " << x;
    }
}

} // namespace
