// SPDX-License-Identifier: MIT
// The readers of our own (TGA, PCX, PSD, ANI, ICL) through LoadPicture:
// public samples against their reference renderings, samples made at test
// time by independent writers (ImageMagick, netpbm) against the picture they
// were made from, and truncated, corrupted and oversized files.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include "errors/runtimeerror.h"
#include "filebytes.h"
#include "picturebombs.h"
#include "pictures/loadpicture.h"
#include "pictures/readers/readers.h"
#include "pictures/region.h"
#include "picturetestkit.h"
#include "temptree.h"

using namespace forms;

namespace {

using fixtures::difference;
using fixtures::errorOf;
using fixtures::run;

const QString kCorpora = QStringLiteral(ORBALUX_CORPORA);

QImage load(const QString& path)
{
    return LoadPicture(path).pixmap().toImage();
}

/** The reference of a kimageformats sample: NAME.png, or the file its NAME.EXT.json names. */
QString kimageformatsReference(const QString& sample)
{
    QFile json(sample + QStringLiteral(".json"));
    QString name = QFileInfo(sample).completeBaseName() + QStringLiteral(".png");
    if (json.open(QIODevice::ReadOnly)) {
        const QJsonDocument document = QJsonDocument::fromJson(json.readAll());
        const QJsonArray entries = document.isArray() ? document.array() : QJsonArray { document.object() };
        for (const auto& entry : entries) {
            const QJsonObject object = entry.toObject();
            // Entries for Qt 6.8 and later name a TIFF the corpus leaves out; the others apply to Qt 6.4.
            if (object.value(QStringLiteral("minQtVersion")).toString() >= QStringLiteral("6.8"))
                continue;
            if (object.contains(QStringLiteral("fileName")))
                name = object.value(QStringLiteral("fileName")).toString();
        }
    }
    return QFileInfo(sample).dir().filePath(name);
}

QStringList filesIn(const QString& folder, const QStringList& patterns)
{
    QStringList files;
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#define SKIP_WITHOUT(folder)                                                                                           \
    if (!QFileInfo(folder).isDir())                                                                                    \
    GTEST_SKIP() << "no corpus at " << qPrintable(folder)

TEST(PictureReaders, KImageFormatsSamplesShowTheirReferencePixels)
{
    const fixtures::ProfileBlind blind; // the references are the numbers, not converted by the profiles
    const QString root = kCorpora + QStringLiteral("/kimageformats");
    SKIP_WITHOUT(root);
    int compared = 0;
    for (const QString& sample : filesIn(root, { "*.tga", "*.pcx", "*.psd", "*.psb" })) {
        SCOPED_TRACE(qPrintable(sample));
        const QImage expected(kimageformatsReference(sample));
        ASSERT_FALSE(expected.isNull());
        EXPECT_LE(difference(load(sample), expected), 1);
        ++compared;
    }
    EXPECT_EQ(compared, 13 + 11 + 21);
    // The animated cursor shows its first step: frame 1 of the sequence 0, 1, 2, 1.
    EXPECT_LE(
        difference(load(root + QStringLiteral("/ani/test.ani")), QImage(root + QStringLiteral("/ani/test_1.png"))), 1);
}

TEST(PictureReaders, PillowTgaSamplesShowTheirReferencePixels)
{
    const QString root = kCorpora + QStringLiteral("/pillow/tga");
    SKIP_WITHOUT(root);
    int compared = 0;
    for (const QString& sample :
        filesIn(root, { "*_raw.tga", "*_rle.tga", "*_raw_origin.tga", "cross_scan_line.tga" })) {
        SCOPED_TRACE(qPrintable(sample));
        QString base = QFileInfo(sample).completeBaseName();
        base.remove(QRegularExpression(QStringLiteral("_(bl|tl)_(raw|rle)(_origin)?$")));
        EXPECT_EQ(difference(load(sample), QImage(root + QLatin1Char('/') + base + QStringLiteral(".png"))), 0);
        ++compared;
    }
    EXPECT_EQ(compared, 26);
    for (const char* other : { "la.tga", "p_16.tga", "rgba16.tga", "tga_id_field.tga" })
        EXPECT_FALSE(load(root + QLatin1Char('/') + QLatin1String(other)).isNull()) << other;
}

TEST(PictureReaders, TruevisionConformanceSamplesShowTheirReferencePixels)
{
    const QString root = kCorpora + QStringLiteral("/image-rs");
    SKIP_WITHOUT(root);
    int compared = 0;
    for (const QString& sample : filesIn(root + QStringLiteral("/images/tga/testsuite"), { "*.tga" })) {
        SCOPED_TRACE(qPrintable(sample));
        const QString reference = root + QStringLiteral("/reference/tga/testsuite/") + QFileInfo(sample).fileName()
            + QStringLiteral(".png");
        const QImage picture = load(sample);
        if (!QFileInfo::exists(reference)) {
            EXPECT_FALSE(picture.isNull());
            continue;
        }
        // utc32 declares 8 alpha bits that are all zero: we show it opaque, the reference fully transparent.
        const bool colourOnly = sample.endsWith(QStringLiteral("utc32.tga"));
        EXPECT_LE(difference(picture, QImage(reference), colourOnly), 1);
        ++compared;
    }
    EXPECT_EQ(compared, 14);
    // Fuzzing finds of another reader: any outcome but a crash.
    for (const QString& sample : filesIn(root + QStringLiteral("/regression/tga"), { "*.tga" }))
        errorOf(sample);
}

TEST(PictureReaders, PsdToolsSamplesShowTheCompositeAsImageMagickDoes)
{
    const fixtures::ProfileBlind blind; // ImageMagick's decodes are not converted by their profiles
    const QString root = kCorpora + QStringLiteral("/psd-tools");
    SKIP_WITHOUT(root);
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"), { QStringLiteral("/usr/bin") });
    if (convert.isEmpty())
        GTEST_SKIP() << "no ImageMagick";
    fixtures::TempTree tree;
    int compared = 0;
    for (const QString& sample : filesIn(root, { "*.psd", "*.psb" })) {
        SCOPED_TRACE(qPrintable(sample));
        const QString name = QFileInfo(sample).fileName();
        // Saved without "maximise compatibility": the file holds a blank composite, the picture is in the layers.
        if (name == QStringLiteral("layer-name-emoji.psd") || name == QStringLiteral("unicode_pathname.psd"))
            continue;
        const QImage picture = load(sample);
        ASSERT_FALSE(picture.isNull());
        // ImageMagick converts Lab with another white point and writes no indexed PSD's palette back.
        if (name.contains(QStringLiteral("_lab")) || name.contains(QStringLiteral("index")))
            continue;
        const QString png = tree.path() + QStringLiteral("/reference.png");
        ASSERT_EQ(QProcess::execute(convert,
                      { sample + QStringLiteral("[0]"), QStringLiteral("-alpha"), QStringLiteral("on"),
                          QStringLiteral("PNG32:") + png }),
            0);
        EXPECT_LE(difference(picture, QImage(png)), 1);
        ++compared;
    }
    EXPECT_EQ(compared, 31);
}

TEST(PictureReaders, PsdLayersComposeToTheCompositeTheFileStores)
{
    const QString root = kCorpora + QStringLiteral("/psd-tools");
    SKIP_WITHOUT(root);
    constexpr qint64 kBudget = qint64(256) << 20;
    // Normal layers with transparency, hidden layers and groups, layer masks, opacity, a group, 16 and 32 bits.
    for (const char* name : { "1layer.psd", "2layers.psd", "group.psd", "hidden-layer.psd", "mask.psd",
             "semi-transparent-layers.psd", "empty-layer.psd", "16bit5x5.psd", "32bit5x5.psd", "1layer.psb" }) {
        SCOPED_TRACE(name);
        const QByteArray bytes = bytesOf(root + QLatin1Char('/') + QLatin1String(name));
        const readers::Result layers = readers::readPsdLayers(bytes, kBudget);
        const readers::Result stored = readers::readPsd(bytes, kBudget);
        ASSERT_EQ(layers.outcome, readers::Outcome::Decoded);
        ASSERT_EQ(stored.outcome, readers::Outcome::Decoded);
        EXPECT_LE(difference(layers.image, stored.image), 2);
    }
}

struct MustFailRow {
    const char* sample;
    int error;
};

const MustFailRow kMustFail[] = {
    { "pillow/tga/cross_scan_line_truncated.tga", InvalidPicture }, // a run-length packet cut off
    { "pillow/tga/p_8.tga", InvalidPicture }, // colour-map entries of 8 bits
    { "pillow/pcx/01r_00.pcx", InvalidPicture }, // runs past the data
    { "pillow/pcx/ossfuzz-4836216264589312.pcx", InvalidPicture },
    { "pillow/psd/combined_larger_than_size.psd", InvalidPicture }, // sections longer than the file
};

TEST(PictureReaders, CorpusFilesKnownToBeBrokenAreRefused)
{
    const QString root = kCorpora + QStringLiteral("/pillow");
    SKIP_WITHOUT(root);
    for (const MustFailRow& row : kMustFail)
        EXPECT_EQ(errorOf(kCorpora + QLatin1Char('/') + QLatin1String(row.sample)), row.error) << row.sample;
    // The composite of these is fine; only their layers are broken, and layers are read only without one.
    for (const char* sample : { "psd-oob-write.psd", "psd-oob-write-x.psd", "psd-oob-write-y.psd",
             "psd-oob-write-overflow.psd", "negative_layer_count.psd", "negative_top_left_layer.psd" }) {
        const QString path = root + QStringLiteral("/psd/") + QLatin1String(sample);
        EXPECT_EQ(errorOf(path), 0) << sample;
        // Composed anyway, the broken layers are refused or drawn within the picture, never past it.
        const readers::Outcome layers = readers::readPsdLayers(bytesOf(path), qint64(64) << 20).outcome;
        EXPECT_TRUE(layers == readers::Outcome::Malformed || layers == readers::Outcome::Decoded) << sample;
    }
}

// The kinds Qt's readers refuse and ours now read: whole, each shows; cut short, each is refused.
const char* const kNewlyShown[] = {
    "bmpsuite/q/rgb32h52.bmp", // 52-byte info header
    "bmpsuite/q/rgba32h56.bmp", // 56-byte info header with alpha
    "bmpsuite/q/pal8os2v2-16.bmp", // OS/2 2.x header of 16 bytes
    "bmpsuite/q/pal2.bmp", // 2-bit palette
    "bmpsuite/q/rgba32-1010102.bmp", // 10-bit bit fields, which Qt's reader widens wrongly
    "image-rs/images/bmp/images/V3_R5_G6_B5_Top_Down.bmp",
    "pillow/cur/mask_1.cur", // a 1-bit cursor whose directory gives the wrong size
    "pillow/cur/mask_L.cur", // an 8-bit grey cursor
    "pillow/ico/hopper_unexpected.ico", // the directory's height disagrees with the picture's
    "image-rs/images/ico/images/lenient-bpp.ico", // a PNG picture with a nonsense depth in the directory
    "libtiff/test_float64_predictor2_le_lzw.tif", // 64-bit floating-point samples, predictor
    "libtiff/test_float64_predictor2_be_lzw.tif",
    "psd-tools/layer-name-emoji.psd", // no composite: one layer at half opacity
    "psd-tools/unicode_pathname.psd", // no composite: a solid-colour fill layer
};

TEST(PictureReaders, NewlyShownKindsShowWholeAndAreRefusedCutShort)
{
    SKIP_WITHOUT(kCorpora);
    fixtures::TempTree tree;
    for (const char* name : kNewlyShown) {
        SCOPED_TRACE(name);
        const QByteArray bytes = bytesOf(kCorpora + QLatin1Char('/') + QLatin1String(name));
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(errorOf(tree.file(QStringLiteral("whole"), bytes)), 0);
        for (const qsizetype keep : { bytes.size() / 2, bytes.size() * 3 / 4 }) {
            SCOPED_TRACE(keep);
            EXPECT_EQ(errorOf(tree.file(QStringLiteral("cut"), bytes.left(keep))), InvalidPicture);
        }
    }
}

TEST(PictureReaders, ComposedPsdShowsItsLayers)
{
    SKIP_WITHOUT(kCorpora);
    // One black layer at opacity 128 over nothing; one fill of (204, 204, 153) over the whole canvas.
    const QImage emoji = load(kCorpora + QStringLiteral("/psd-tools/layer-name-emoji.psd"));
    ASSERT_EQ(emoji.size(), QSize(4, 4));
    EXPECT_EQ(qRed(emoji.pixel(2, 2)) + qGreen(emoji.pixel(2, 2)) + qBlue(emoji.pixel(2, 2)), 0);
    EXPECT_NEAR(qAlpha(emoji.pixel(2, 2)), 128, 1);
    // Larger than the screen: the whole size is kept, the pixels only in the region a screen shows.
    const Picture filled = LoadPicture(kCorpora + QStringLiteral("/psd-tools/unicode_pathname.psd"));
    ASSERT_EQ(filled.pixelSize(), QSize(1024, 1352));
    const QImage fill = filled.pixmap().toImage();
    ASSERT_EQ(fill.size(), QSize(1024, 1352).boundedTo(pictureRegion()));
    EXPECT_EQ(fill.pixel(500, 700), qRgb(204, 204, 153));
}

// --- samples made by independent writers at test time ---

/** The source picture the writers convert: 8 colours in bands and blocks, odd width and height. */
QImage sourcePicture(bool grey)
{
    static const QRgb colours[]
        = { 0xff000000, 0xffffffff, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xff00ffff, 0xff808080 };
    static const QRgb greys[]
        = { 0xff000000, 0xff202020, 0xff404040, 0xff606060, 0xff808080, 0xffa0a0a0, 0xffc0c0c0, 0xffffffff };
    const QRgb* palette = grey ? greys : colours;
    QImage image(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, palette[(x / 5 + y / 3 * 3) % 8]);
    return image;
}

/** The picture as a binary PPM or PGM: the writers' input. */
QByteArray netpbm(const QImage& image, bool grey)
{
    QByteArray bytes = QStringLiteral("%1\n%2 %3\n255\n")
                           .arg(grey ? QStringLiteral("P5") : QStringLiteral("P6"))
                           .arg(image.width())
                           .arg(image.height())
                           .toLatin1();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (grey) {
                bytes.append(char(qRed(p)));
            } else {
                bytes.append(char(qRed(p)));
                bytes.append(char(qGreen(p)));
                bytes.append(char(qBlue(p)));
            }
        }
    }
    return bytes;
}

/** Runs a writer on input, giving its output; empty when it is missing or fails. */
struct WriterRow {
    const char* name;
    const char* program;
    QStringList arguments;
    bool grey;
    bool alpha; ///< the writer adds an opaque alpha channel (the picture must still be opaque)
};

const QStringList kNetpbm = { QStringLiteral("-") };

// ImageMagick reads the PPM from standard input ("ppm:-") and writes the format to standard output.
#define IM(...)                                                                                                        \
    QStringList                                                                                                        \
    {                                                                                                                  \
        QStringLiteral("ppm:-"), __VA_ARGS__                                                                           \
    }
#define IMG(...)                                                                                                       \
    QStringList                                                                                                        \
    {                                                                                                                  \
        QStringLiteral("pgm:-"), __VA_ARGS__                                                                           \
    }
// ImageMagick 6.9.11 writes a TGA's rows top first but marks them bottom-left unless told the
// orientation (netpbm's tgatoppm reads such a file upside down as we do): its TGAs say top-left.
#define IMTGA(...) IM(QStringLiteral("-orient"), QStringLiteral("TopLeft"), __VA_ARGS__)
#define IMGTGA(...) IMG(QStringLiteral("-orient"), QStringLiteral("TopLeft"), __VA_ARGS__)

const WriterRow kWriters[] = {
    { "ppmtotga rgb rle", "ppmtotga", { QStringLiteral("-rgb") }, false, false },
    { "ppmtotga rgb raw", "ppmtotga", { QStringLiteral("-rgb"), QStringLiteral("-norle") }, false, false },
    { "ppmtotga cmap rle", "ppmtotga", { QStringLiteral("-cmap") }, false, false },
    { "ppmtotga cmap raw", "ppmtotga", { QStringLiteral("-cmap"), QStringLiteral("-norle") }, false, false },
    { "ppmtotga mono rle", "ppmtotga", { QStringLiteral("-mono") }, true, false },
    { "ppmtotga mono raw", "ppmtotga", { QStringLiteral("-mono"), QStringLiteral("-norle") }, true, false },
    { "convert tga truecolor", "convert",
        IMTGA(QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("-compress"), QStringLiteral("None"),
            QStringLiteral("tga:-")),
        false, false },
    { "convert tga truecolor rle", "convert",
        IMTGA(QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("-compress"), QStringLiteral("RLE"),
            QStringLiteral("tga:-")),
        false, false },
    { "convert tga alpha", "convert",
        IMTGA(QStringLiteral("-alpha"), QStringLiteral("on"), QStringLiteral("-compress"), QStringLiteral("None"),
            QStringLiteral("tga:-")),
        false, true },
    { "convert tga palette rle", "convert",
        IMTGA(QStringLiteral("-type"), QStringLiteral("Palette"), QStringLiteral("-compress"), QStringLiteral("RLE"),
            QStringLiteral("tga:-")),
        false, false },
    { "convert tga grey", "convert",
        IMGTGA(QStringLiteral("-type"), QStringLiteral("Grayscale"), QStringLiteral("-compress"),
            QStringLiteral("None"), QStringLiteral("tga:-")),
        true, false },
    { "ppmtopcx 24 bits", "ppmtopcx", { QStringLiteral("-24bit") }, false, false },
    { "ppmtopcx 8 bits", "ppmtopcx", { QStringLiteral("-8bit") }, false, false },
    { "ppmtopcx 4 planes", "ppmtopcx", { QStringLiteral("-planes"), QStringLiteral("4") }, false, false },
    { "ppmtopcx 3 planes", "ppmtopcx", { QStringLiteral("-planes"), QStringLiteral("3") }, false, false },
    { "ppmtopcx 4 bits packed", "ppmtopcx", { QStringLiteral("-packed") }, false, false },
    { "convert pcx palette", "convert", IM(QStringLiteral("-type"), QStringLiteral("Palette"), QStringLiteral("pcx:-")),
        false, false },
    { "convert pcx truecolor", "convert",
        IM(QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("pcx:-")), false, false },
    { "convert pcx alpha", "convert", IM(QStringLiteral("-alpha"), QStringLiteral("on"), QStringLiteral("pcx:-")),
        false, true },
    { "convert pcx bilevel", "convert",
        IMG(QStringLiteral("-threshold"), QStringLiteral("50%"), QStringLiteral("-type"), QStringLiteral("Bilevel"),
            QStringLiteral("pcx:-")),
        true, false },
    { "convert psd rgb rle", "convert", IM(QStringLiteral("-compress"), QStringLiteral("RLE"), QStringLiteral("psd:-")),
        false, false },
    { "convert psd rgb raw", "convert",
        IM(QStringLiteral("-compress"), QStringLiteral("None"), QStringLiteral("psd:-")), false, false },
    { "convert psd rgb 16 bits", "convert", IM(QStringLiteral("-depth"), QStringLiteral("16"), QStringLiteral("psd:-")),
        false, false },
    { "convert psd rgba", "convert", IM(QStringLiteral("-alpha"), QStringLiteral("on"), QStringLiteral("psd:-")), false,
        true },
    { "convert psd grey", "convert", IMG(QStringLiteral("-type"), QStringLiteral("Grayscale"), QStringLiteral("psd:-")),
        true, false },
    { "convert psd grey 16 bits raw", "convert",
        IMG(QStringLiteral("-type"), QStringLiteral("Grayscale"), QStringLiteral("-depth"), QStringLiteral("16"),
            QStringLiteral("-compress"), QStringLiteral("None"), QStringLiteral("psd:-")),
        true, false },
    { "convert psd palette", "convert", IM(QStringLiteral("-type"), QStringLiteral("Palette"), QStringLiteral("psd:-")),
        false, false },
    { "convert psd bitmap", "convert",
        IMG(QStringLiteral("-threshold"), QStringLiteral("50%"), QStringLiteral("-type"), QStringLiteral("Bilevel"),
            QStringLiteral("psd:-")),
        true, false },
    { "convert psd cmyk", "convert", IM(QStringLiteral("-colorspace"), QStringLiteral("CMYK"), QStringLiteral("psd:-")),
        false, false },
    { "convert psd cmyk 16 bits", "convert",
        IM(QStringLiteral("-colorspace"), QStringLiteral("CMYK"), QStringLiteral("-depth"), QStringLiteral("16"),
            QStringLiteral("psd:-")),
        false, false },
};

/** What a writer's file should decode to: the source, or for bilevel writers the source thresholded. */
QImage expectedOf(const WriterRow& row)
{
    QImage source = sourcePicture(row.grey);
    if (QString::fromLatin1(row.name).contains(QStringLiteral("bilevel"))
        || QString::fromLatin1(row.name).contains(QStringLiteral("bitmap"))) {
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, qRed(source.pixel(x, y)) > 127 ? 0xffffffff : 0xff000000);
    }
    return source;
}

struct MadeSample {
    QString name;
    QByteArray bytes;
    QImage expected;
};

std::vector<MadeSample> madeSamples()
{
    std::vector<MadeSample> samples;
    for (const WriterRow& row : kWriters) {
        const bool netpbmWriter = qstrcmp(row.program, "convert") != 0;
        const QByteArray input = netpbm(sourcePicture(row.grey), row.grey && !netpbmWriter);
        const QByteArray bytes = run(QString::fromLatin1(row.program), row.arguments, input);
        if (bytes.isEmpty()) {
            ADD_FAILURE() << row.name << ": the writer is missing or failed (scripts/install-deps.sh installs it)";
            continue;
        }
        samples.push_back({ QString::fromLatin1(row.name), bytes, expectedOf(row) });
    }
    return samples;
}

TEST(PictureReaders, SamplesOfIndependentWritersDecodeToTheirSource)
{
    fixtures::TempTree tree;
    for (const MadeSample& sample : madeSamples()) {
        SCOPED_TRACE(qPrintable(sample.name));
        const QString path = tree.file(QStringLiteral("sample"), sample.bytes);
        const QImage picture = load(path);
        EXPECT_LE(difference(picture, sample.expected), 1);
    }
}

TEST(PictureReaders, TruncatedSamplesGive481)
{
    fixtures::TempTree tree;
    for (const MadeSample& sample : madeSamples()) {
        SCOPED_TRACE(qPrintable(sample.name));
        const bool tga = sample.name.contains(QStringLiteral("tga"));
        // A TGA ends in an optional footer; cut into the pixels instead. The others end in pixels or palette.
        const qsizetype pixelsEnd = tga && sample.bytes.endsWith(QByteArray("TRUEVISION-XFILE.\0", 18))
            ? sample.bytes.size() - 26 - 495
            : sample.bytes.size();
        for (const qsizetype keep : { qsizetype(0), qsizetype(10), qsizetype(100), pixelsEnd / 2, pixelsEnd - 1 }) {
            if (keep < 0 || keep >= sample.bytes.size())
                continue;
            SCOPED_TRACE(keep);
            EXPECT_EQ(errorOf(tree.file(QStringLiteral("cut"), sample.bytes.left(keep))), InvalidPicture);
        }
    }
}

TEST(PictureReaders, CorruptedSamplesNeverCrash)
{
    fixtures::TempTree tree;
    for (const MadeSample& sample : madeSamples()) {
        SCOPED_TRACE(qPrintable(sample.name));
        // Every byte of the header and 200 bytes after it, in turn set to 0xff: any outcome but a crash.
        const qsizetype span = std::min<qsizetype>(sample.bytes.size(), 330);
        for (qsizetype at = 0; at < span; ++at) {
            QByteArray bytes = sample.bytes;
            bytes[at] = char(0xff);
            const int error = errorOf(tree.file(QStringLiteral("corrupt"), bytes));
            EXPECT_TRUE(error == 0 || error == InvalidPicture || error == OutOfMemory) << at << " " << error;
        }
    }
}

/** Headers declaring a picture far larger than the budget, each with a few bytes of data. */
struct HugeRow {
    const char* name;
    QByteArray bytes;
};

QByteArray tgaHeader(quint16 width, quint16 height, char type, char bits)
{
    QByteArray h(18, '\0');
    h[2] = type;
    h[12] = char(width & 0xff);
    h[13] = char(width >> 8);
    h[14] = char(height & 0xff);
    h[15] = char(height >> 8);
    h[16] = bits;
    return h + QByteArray(64, '\x01');
}

QByteArray pcxHeader(quint16 width, quint16 height)
{
    QByteArray h(128, '\0');
    h[0] = 0x0a;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    h[8] = char((width - 1) & 0xff);
    h[9] = char((width - 1) >> 8);
    h[10] = char((height - 1) & 0xff);
    h[11] = char((height - 1) >> 8);
    h[65] = 3;
    h[66] = char(width & 0xff);
    h[67] = char(width >> 8);
    return h + QByteArray(64, '\xc1');
}

QByteArray psdHeader(quint32 width, quint32 height, bool psb)
{
    return fixtures::psdStart(width, height, 3, 3, psb) + QByteArray(12 + (psb ? 4 : 0), '\0') + QByteArray(2, '\0')
        + QByteArray(64, '\x01');
}

TEST(PictureReaders, ADeclaredSizeOverTheBudgetGives7BeforeAllocating)
{
    fixtures::TempTree tree;
    setPictureBudget(qint64(1) << 20); // a megabyte: 512 x 512 pixels at most
    const HugeRow rows[] = {
        { "tga true colour", tgaHeader(65535, 65535, 2, 24) },
        { "tga run-length", tgaHeader(20000, 20000, 10, 32) },
        { "tga greyscale", tgaHeader(1024, 1024, 3, 8) },
        { "pcx", pcxHeader(65535, 65535) },
    };
    for (const HugeRow& row : rows)
        EXPECT_EQ(errorOf(tree.file(QStringLiteral("huge"), row.bytes)), OutOfMemory) << row.name;
    // A PSD keeps only the region a screen shows: its rows are looked for first, and they are not there.
    for (const HugeRow& row :
        { HugeRow { "psd", psdHeader(30000, 30000, false) }, HugeRow { "psb", psdHeader(300000, 300000, true) } })
        EXPECT_EQ(errorOf(tree.file(QStringLiteral("huge"), row.bytes)), InvalidPicture) << row.name;
    setPictureBudget(0);
    // Within the budget, the same headers are simply truncated files.
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("small.tga"), tgaHeader(100, 100, 2, 24))), InvalidPicture);
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("small.pcx"), pcxHeader(100, 100))), InvalidPicture);
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("small.psd"), psdHeader(100, 100, false))), InvalidPicture);
}

TEST(PictureReaders, TheContentDecidesNotTheName)
{
    fixtures::TempTree tree;
    const std::vector<MadeSample> samples = madeSamples();
    ASSERT_FALSE(samples.empty());
    for (const MadeSample& sample : samples) {
        for (const char* name : { "a.png", "a.jpg", "a.tga", "a.pcx", "a.psd", "a.bif", "no-extension" }) {
            SCOPED_TRACE(qPrintable(sample.name + QLatin1Char(' ') + QLatin1String(name)));
            EXPECT_LE(difference(load(tree.file(QLatin1String(name), sample.bytes)), sample.expected), 1);
        }
    }
}

// --- icon libraries ---

QByteArray icoOf(const QImage& image, int size)
{
    const QImage scaled = image.scaled(size, size);
    QByteArray ppm = netpbm(scaled, false);
    return run(QStringLiteral("convert"), { QStringLiteral("ppm:-"), QStringLiteral("ico:-") }, ppm);
}

TEST(PictureReaders, AnIconLibraryShowsItsFirstGroupsLargestIcon)
{
    const QImage first = sourcePicture(false);
    const QImage second = sourcePicture(true);
    const QByteArray small = icoOf(first, 16);
    const QByteArray large = icoOf(first, 32);
    const QByteArray other = icoOf(second, 48);
    if (small.isEmpty() || large.isEmpty() || other.isEmpty())
        GTEST_SKIP() << "no ImageMagick";
    fixtures::TempTree tree;
    const QByteArray library = bombs::iconLibraryOf({ small, large, other }, { { 0, 1 }, { 2 } });
    const QString path = tree.file(QStringLiteral("icons.icl"), library);
    // An independent reader of the container agrees on its content, where icoutils is installed.
    if (!QStandardPaths::findExecutable(QStringLiteral("wrestool"), { QStringLiteral("/usr/bin") }).isEmpty()) {
        const QByteArray listing = run(QStringLiteral("wrestool"), { QStringLiteral("-l"), path }, {});
        EXPECT_TRUE(listing.contains("--type=14 --name=1")) << listing.constData();
        EXPECT_TRUE(listing.contains("--type=3 --name=2")) << listing.constData();
    }
    const QImage picture = load(path);
    EXPECT_EQ(picture.size(), QSize(32, 32));
    EXPECT_LE(difference(picture, load(tree.file(QStringLiteral("large.ico"), large))), 0);

    // Truncated, without a group, or an NE header pointing outside: 481.
    for (const qsizetype keep : { qsizetype(70), qsizetype(140), qsizetype(3000) }) // header, table, the 32-pixel icon
        EXPECT_EQ(errorOf(tree.file(QStringLiteral("cut.icl"), library.left(keep))), InvalidPicture) << keep;
    QByteArray noGroup = library;
    noGroup[128 + 2] = char(0x0f); // the group type becomes another type
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("nogroup.icl"), noGroup)), InvalidPicture);
    QByteArray outside = library;
    outside[0x3c] = char(0xf0);
    outside[0x3d] = char(0xff);
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("outside.icl"), outside)), InvalidPicture);
}

TEST(PictureReaders, AnAnimatedCursorTruncatedOrWithoutFramesGives481)
{
    const QString sample = kCorpora + QStringLiteral("/kimageformats/ani/test.ani");
    if (!QFileInfo::exists(sample))
        GTEST_SKIP() << "no corpus";
    QFile file(sample);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ani = file.readAll();
    fixtures::TempTree tree;
    for (const qsizetype keep : { qsizetype(12), qsizetype(100), qsizetype(176 + 40), qsizetype(1000) })
        EXPECT_EQ(errorOf(tree.file(QStringLiteral("cut.ani"), ani.left(keep))), InvalidPicture) << keep;
    // The first frame whole, the rest cut: the first step still shows.
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("first.ani"), ani.left(4462))), 0);
    QByteArray badStep = ani;
    badStep[140] = 9; // the sequence's first step names frame 9 of 3
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("step.ani"), badStep)), InvalidPicture);
}

} // namespace
