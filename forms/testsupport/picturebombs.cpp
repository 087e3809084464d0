// SPDX-License-Identifier: MIT
#include "picturebombs.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <QtEndian>

#include <zlib.h>

#include "errors/runtimeerror.h"
#include "filebytes.h"
#include "jpegwriter.h"

namespace forms::bombs {

using fixtures::appendBe;
using fixtures::appendLe;
using fixtures::atom;
using fixtures::imageDescription;
using fixtures::pictStart;

namespace {

/** One zlib stream at the highest compression, fed a piece at a time: large inputs need not be held whole. */
class Deflater {
public:
    Deflater() { deflateInit(&m_stream, 9); }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void feed(QByteArrayView bytes) { run(bytes, Z_NO_FLUSH); }

    /** The whole stream, ended. */
    QByteArray finish()
    {
        run({}, Z_FINISH);
        return std::move(m_compressed);
    }

private:
    void run(QByteArrayView bytes, int flush)
    {
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        m_stream.avail_in = uInt(bytes.size());
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(m_out.data());
            m_stream.avail_out = uInt(m_out.size());
            deflate(&m_stream, flush);
            m_compressed.append(m_out.constData(), m_out.size() - qsizetype(m_stream.avail_out));
        } while (m_stream.avail_out == 0);
    }

    z_stream m_stream {};
    QByteArray m_out = QByteArray(1 << 16, '\0');
    QByteArray m_compressed;
};

} // namespace

// --- PNG ---

using fixtures::pngChunk;

/** A white 1-bit grey PNG of side × side, its rows all there, deflated: a few hundred kilobytes. */
QByteArray whitePng(quint32 side, bool interlaced)
{
    QByteArray header;
    appendBe(header, side, 4);
    appendBe(header, side, 4);
    header.append(QByteArray::fromHex(interlaced ? "0100000001" : "0100000000"));
    // Each pass's rows: a filter byte and the pass's pixels, all set (white).
    struct Pass {
        quint32 x, y, dx, dy;
    };
    const QList<Pass> passes = interlaced ? QList<Pass> { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 },
        { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } }
                                          : QList<Pass> { { 0, 0, 1, 1 } };
    Deflater deflater;
    for (const Pass& pass : passes) {
        const quint32 width = side > pass.x ? (side - pass.x + pass.dx - 1) / pass.dx : 0;
        const quint32 height = side > pass.y ? (side - pass.y + pass.dy - 1) / pass.dy : 0;
        if (width == 0)
            continue;
        QByteArray row(qsizetype(1 + (width + 7) / 8), '\xff');
        row[0] = 0;
        for (quint32 y = 0; y < height; ++y)
            deflater.feed(row);
    }
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", deflater.finish())
        + pngChunk("IEND", {});
}

/** An icon or cursor file whose one picture is png. */
QByteArray iconOf(const QByteArray& png, bool cursor)
{
    QByteArray icon;
    appendLe(icon, 0, 2);
    appendLe(icon, cursor ? 2 : 1, 2);
    appendLe(icon, 1, 2);
    icon.append(QByteArray::fromHex("00000000"));
    appendLe(icon, cursor ? 0 : 1, 2);
    appendLe(icon, cursor ? 0 : 32, 2);
    appendLe(icon, quint32(png.size()), 4);
    appendLe(icon, 22, 4);
    return icon + png;
}

// --- JPEG ---

/** A JPEG of a flat grey picture written by libjpeg: components 1, 3 or 4 (CMYK), coded as asked. */
QByteArray jpegOf(int width, int height, int components, bool arithmetic, bool progressive)
{
    const J_COLOR_SPACE space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    const auto coding = [&](jpeg_compress_struct& info) {
        info.arith_code = arithmetic ? TRUE : FALSE;
        if (progressive)
            jpeg_simple_progression(&info);
    };
    const auto grey = [width, components](int, JSAMPLE* row) {
        std::fill(row, row + std::size_t(width) * std::size_t(components), JSAMPLE(200));
    };
    return fixtures::writtenJpeg(width, height, space, components, grey, coding);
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

QByteArray qtifOf(const char* codec, int width, int height, const QByteArray& data)
{
    return atom("idsc", imageDescription(codec, width, height, data.size())) + atom("idat", data);
}

/** A picture of a small frame whose QuickTime opcode carries a picture of codec, unscaled, at the top left. */
QByteArray pictWithQuickTime(const char* codec, int width, int height, const QByteArray& data)
{
    QByteArray body;
    appendBe(body, 0, 2); // version
    for (const quint32 v : { 0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u }) // identity matrix
        appendBe(body, v, 4);
    appendBe(body, 0, 4); // no matte
    body.append(QByteArray(10, '\0'));
    fixtures::appendPictRect(body, QRect(0, 0, width, height)); // source rectangle
    appendBe(body, 0, 4);
    appendBe(body, 0, 4); // no mask
    body += imageDescription(codec, width, height, data.size()) + data;
    QByteArray p = pictStart(64, 64);
    appendBe(p, 0x8200, 2);
    appendBe(p, quint32(body.size()), 4);
    return fixtures::pictEnd(p + body);
}

/** A picture of frame side × side with one 1 × 1 white BitsRect in it. */
QByteArray pictOfOneBit(quint32 side)
{
    QByteArray p = pictStart(side, side);
    appendBe(p, 0x90, 2);
    appendBe(p, 2, 2); // rowBytes, no pixel map
    for (int r = 0; r < 3; ++r) // bounds, source and destination
        fixtures::appendPictRect(p, QRect(0, 0, 1, 1));
    appendBe(p, 0, 2); // copy mode
    return fixtures::pictEnd(p + QByteArray::fromHex("0000")); // the one row
}

QByteArray pictOfPackedBits(quint32 side)
{
    QByteArray p = pictStart(side, side);
    appendBe(p, 0x98, 2);
    const quint32 rowBytes = (side + 15) / 16 * 2;
    appendBe(p, rowBytes, 2); // no pixel map
    for (int r = 0; r < 3; ++r) // bounds, source and destination
        fixtures::appendPictRect(p, QRect(0, 0, int(side), int(side)));
    appendBe(p, 0, 2); // copy mode
    // Each row a count word and runs of zero bytes (white).
    const QByteArray row = fixtures::packBits(QByteArray(rowBytes, '\0'));
    QByteArray counted;
    appendBe(counted, quint32(row.size()), 2);
    counted += row;
    for (quint32 y = 0; y < side; ++y)
        p += counted;
    return fixtures::pictEnd(p);
}

// --- PSD ---

QByteArray psdOfPackedGrey(quint32 side)
{
    QByteArray psd = fixtures::psdStart(side, side, 1, 1); // grey
    appendBe(psd, 0, 4); // no colour mode data
    appendBe(psd, 0, 4); // no resources
    appendBe(psd, 0, 4); // no layers
    appendBe(psd, 1, 2); // PackBits
    const QByteArray row = fixtures::packBits(QByteArray(side, '\x80'));
    for (quint32 y = 0; y < side; ++y)
        appendBe(psd, quint32(row.size()), 2);
    for (quint32 y = 0; y < side; ++y)
        psd += row;
    return psd;
}

/** A 1 × 1 RGB PSD without a composite whose one layer, side × side of raw data it does not hold, lies outside. */
QByteArray psdWithLayerOutside(quint32 side)
{
    QByteArray psd = fixtures::psdStart(1, 1, 3, 3);
    appendBe(psd, 0, 4); // no colour mode data
    QByteArray resource("8BIM", 4);
    appendBe(resource, 0x0421, 2); // version information: no composite stored
    resource.append(QByteArray(2, '\0'));
    appendBe(resource, 5, 4);
    resource.append(QByteArray::fromHex("0000000100"));
    resource.append('\0');
    appendBe(psd, quint32(resource.size()), 4);
    psd += resource;
    QByteArray record;
    for (const quint32 v : { 100u, 100u, 100u + side, 100u + side }) // top, left, bottom, right: below the canvas
        appendBe(record, v, 4);
    appendBe(record, 3, 2);
    for (quint32 c = 0; c < 3; ++c) {
        appendBe(record, c, 2);
        appendBe(record, 2, 4); // a compression word and nothing else
    }
    record.append("8BIMnorm", 8);
    record.append(QByteArray::fromHex("ff000000"));
    appendBe(record, 12, 4); // extra data: no mask, no blending ranges, an empty name padded to four bytes
    appendBe(record, 0, 4);
    appendBe(record, 0, 4);
    appendBe(record, 0, 4);
    QByteArray info;
    appendBe(info, 1, 2);
    info += record;
    for (int c = 0; c < 3; ++c)
        appendBe(info, 0, 2); // raw
    QByteArray layers;
    appendBe(layers, quint32(info.size()), 4);
    layers += info;
    appendBe(layers, 0, 4); // no global mask
    appendBe(psd, quint32(layers.size()), 4);
    psd += layers;
    appendBe(psd, 0, 2); // the blank composite, raw
    psd.append(QByteArray(3, '\0'));
    return psd;
}

// --- TIFF ---

namespace {

struct TiffTag {
    quint16 tag;
    quint16 type; // 3 short, 4 long
    quint32 value;
};

} // namespace

/** A little-endian TIFF of one strip of data, uncompressed unless compression says otherwise. */
QByteArray tiffOf(quint32 width, quint32 height, quint16 bits, quint16 samples, quint16 format, const QByteArray& data,
    quint16 compression, quint16 photometric)
{
    const QList<TiffTag> tags { { 256, 4, width }, { 257, 4, height }, { 258, 3, bits }, { 259, 3, compression },
        { 262, 3, photometric }, { 273, 4, 0 }, { 277, 3, samples }, { 278, 4, height },
        { 279, 4, quint32(data.size()) }, { 339, 3, format } };
    QByteArray t("II*\0", 4);
    appendLe(t, 8, 4);
    const quint32 dataAt = 8 + 2 + quint32(tags.size()) * 12 + 4;
    appendLe(t, quint32(tags.size()), 2);
    for (const TiffTag& tag : tags) {
        appendLe(t, tag.tag, 2);
        appendLe(t, tag.type, 2);
        appendLe(t, 1, 4);
        appendLe(t, tag.tag == 273 ? dataAt : tag.value, tag.type == 3 ? 2 : 4);
        if (tag.type == 3)
            appendLe(t, 0, 2);
    }
    appendLe(t, 0, 4);
    return t + data;
}

// --- icon library ---

/**
 * Laid out by the NE format's description: the MZ stub, the NE header, the
 * resource table after it, the resources at 16-byte units.
 */
QByteArray iconLibraryOf(const QList<QByteArray>& icons, const QList<QList<int>>& groups)
{
    constexpr int kShift = 4;
    QByteArray table;
    appendLe(table, kShift, 2);
    // Resource data follows the table; offsets are filled in once the table's size is known.
    QList<QByteArray> data;
    QList<quint16> ids;
    QList<quint16> types;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        QByteArray group;
        appendLe(group, 0, 2);
        appendLe(group, 1, 2);
        appendLe(group, quint32(groups[g].size()), 2);
        for (const int index : groups[g]) {
            group.append(icons[index].mid(6, 12)); // width, height, colours, reserved, planes, bits, bytes
            appendLe(group, quint32(index + 1), 2); // the icon's resource id
        }
        data << group;
        ids << quint16(0x8000 | (g + 1));
        types << 0x800e;
    }
    for (qsizetype i = 0; i < icons.size(); ++i) {
        const auto offset = qFromLittleEndian<quint32>(icons[i].constData() + 18);
        const auto size = qFromLittleEndian<quint32>(icons[i].constData() + 14);
        data << icons[i].mid(offset, size);
        ids << quint16(0x8000 | (i + 1));
        types << 0x8003;
    }
    const qsizetype headerEnd = 64 + 64;
    const qsizetype tableSize = 2 + (8 + 12 * groups.size()) + (8 + 12 * icons.size()) + 2 + 1;
    qsizetype at = ((headerEnd + tableSize + 15) / 16) * 16;
    QList<qsizetype> offsets;
    for (const QByteArray& d : data) {
        offsets << at;
        at += ((d.size() + 15) / 16) * 16;
    }
    for (const quint16 type : { quint16(0x800e), quint16(0x8003) }) {
        appendLe(table, type, 2);
        appendLe(table, quint32(types.count(type)), 2);
        appendLe(table, 0, 4);
        for (qsizetype i = 0; i < data.size(); ++i) {
            if (types[i] != type)
                continue;
            appendLe(table, quint32(offsets[i] >> kShift), 2);
            appendLe(table, quint32((data[i].size() + 15) >> kShift), 2);
            appendLe(table, 0x1c30, 2); // moveable, pure, discardable
            appendLe(table, ids[i], 2);
            appendLe(table, 0, 4);
        }
    }
    appendLe(table, 0, 2); // end of types
    table.append('\0'); // no resource names
    QByteArray file(64, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    file[0x3c] = 64;
    QByteArray ne(64, '\0');
    ne[0] = 'N';
    ne[1] = 'E';
    ne[0x24] = 64; // resource table right after this header
    ne[0x26] = char(64 + table.size()); // resident names table: empty
    ne[0x36] = 2; // target: Windows
    file += ne + table;
    for (qsizetype i = 0; i < data.size(); ++i) {
        file.append(QByteArray(offsets[i] - file.size(), '\0'));
        file.append(data[i]);
    }
    file.append(QByteArray(at - file.size(), '\0'));
    return file;
}

QByteArray iconLibraryOf(const QByteArray& icon)
{
    return iconLibraryOf({ icon }, { { 0 } });
}

// --- TGA and PCX ---

QByteArray tgaOf(quint16 width, quint16 height)
{
    QByteArray tga(18, '\0');
    tga[2] = 11; // run-length grey
    qToLittleEndian<quint16>(width, tga.data() + 12);
    qToLittleEndian<quint16>(height, tga.data() + 14);
    tga[16] = 8;
    // Runs of 128 black pixels, two bytes each, going on from row to row.
    const qint64 pixels = qint64(width) * height;
    for (qint64 done = 0; done < pixels; done += 128) {
        const qint64 run = std::min<qint64>(128, pixels - done);
        tga.append(char(0x80 | (run - 1)));
        tga.append('\0');
    }
    return tga;
}

QByteArray pcxOf(quint16 width, quint16 height)
{
    QByteArray pcx(128, '\0');
    pcx[0] = 0x0a;
    pcx[1] = 5;
    pcx[2] = 1; // run-length
    pcx[3] = 1; // one bit
    qToLittleEndian<quint16>(quint16(width - 1), pcx.data() + 8);
    qToLittleEndian<quint16>(quint16(height - 1), pcx.data() + 10);
    pcx[65] = 1; // one plane
    const auto lineBytes = quint16((width + 15) / 16 * 2);
    qToLittleEndian<quint16>(lineBytes, pcx.data() + 66);
    // Each line in runs of at most 63 white bytes.
    QByteArray line;
    for (int done = 0; done < lineBytes; done += 63) {
        line.append(char(0xc0 | std::min(63, lineBytes - done)));
        line.append('\xff');
    }
    for (int y = 0; y < height; ++y)
        pcx += line;
    return pcx;
}

/** A 1-bit TIFF of side × side in one Deflate strip, its rows all there (white, 0 being white). */
QByteArray deflatedTiffOf(quint32 side)
{
    const qint64 rawBytes = qint64((side + 7) / 8) * side;
    const QByteArray zeros(1 << 20, '\0');
    Deflater deflater;
    for (qint64 fed = 0; fed < rawBytes;) {
        const qint64 part = std::min<qint64>(zeros.size(), rawBytes - fed);
        deflater.feed(QByteArrayView(zeros).first(part));
        fed += part;
    }
    return tiffOf(side, side, 1, 1, 1, deflater.finish(), 8, 0);
}

// --- the table ---

QList<Bomb> pictureBombs(quint32 pngSide)
{
    const QByteArray smallJpeg = jpegOf(16, 16, 3, false, false);
    const QByteArray jpegBomb = declaring(smallJpeg, 38000, 38000);
    const QByteArray pngBomb = whitePng(pngSide, false);
    const QByteArray interlacedBomb = whitePng(pngSide, true);
    const auto side = int(pngSide);
    return {
        { "jpeg declaring 38000 squared", "a.jpg", jpegBomb, InvalidPicture },
        { "1-bit png", "a.png", pngBomb, 0 },
        { "interlaced 1-bit png", "b.png", interlacedBomb, 0 },
        { "rgb tiff declaring 38000 squared", "a.tif", tiffOf(38000, 38000, 8, 3, 1, QByteArray(16, 'x'), 1, 2),
            InvalidPicture },
        { "deflated tiff declaring 38000 squared", "b.tif", tiffOf(38000, 38000, 8, 3, 1, QByteArray(64, 'x'), 8, 2),
            InvalidPicture },
        { "psd layer outside a 1 x 1 canvas", "a.psd", psdWithLayerOutside(30000), 0 },
        { "jpeg in a quicktime image", "a.qtif", qtifOf("jpeg", 38000, 38000, jpegBomb), InvalidPicture },
        { "jpeg in a pict's quicktime opcode", "a.pict", pictWithQuickTime("jpeg", 38000, 38000, jpegBomb),
            InvalidPicture },
        { "png in a quicktime image", "b.qtif", qtifOf("png ", side, side, interlacedBomb), 0 },
        { "pict frame of 30000 squared", "b.pict", pictOfOneBit(30000), 0 },
        { "png in an icon", "a.ico", iconOf(interlacedBomb), 0 },
        { "png in a cursor", "a.cur", iconOf(pngBomb, true), 0 },
        { "png in an animated cursor", "a.ani", fixtures::aniOf(iconOf(interlacedBomb)), 0 },
        { "png in an icon library", "a.icl", iconLibraryOf(iconOf(pngBomb)), 0 },
        { "arithmetic progressive jpeg", "c.jpg", declaring(jpegOf(16, 16, 1, true, true), 38000, 38000), OutOfMemory },
        { "arithmetic progressive colour jpeg", "d.jpg", declaring(jpegOf(16, 16, 3, true, true), 25000, 25000),
            OutOfMemory },
        { "1-bit deflated tiff, rows all there", "c.tif", deflatedTiffOf(38000), 0 },
        { "packbits grey psd of 7000 squared", "b.psd", psdOfPackedGrey(7000), 0 },
        { "pict with a packed bitmap of 16000 squared", "c.pict", pictOfPackedBits(16000), 0 },
        { "pict with a packed bitmap of 30000 squared, its rows cut", "d.pict", pictOfPackedBits(30000).left(8192),
            InvalidPicture },
        { "run-length tga of 7000 squared", "a.tga", tgaOf(7000, 7000), 0 },
        { "run-length 1-bit pcx of 15000 squared", "a.pcx", pcxOf(15000, 15000), 0 },
    };
}

} // namespace forms::bombs
