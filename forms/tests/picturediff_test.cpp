// SPDX-License-Identifier: MIT
// The picture loader against ImageMagick over the public test suites: every
// file the pictures mode lists that ImageMagick decodes without an error or
// a warning is shown, with the same pixels within a small tolerance at a few
// points, or is listed below with the reason it is shown otherwise.
// Skipped where the suites or ImageMagick are absent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "errornumber.h"
#include "lists/pattern.h"
#include "pictures/loadpicture.h"
#include "pictures/region.h"
#include "picturetestkit.h"

using namespace forms;
using fixtures::errorNumberOf;

namespace {

/** The pictures mode's pattern list: the suites' files it lists are the ones compared. */
constexpr const char* kPicturePatterns
    = "*.bmp;*.jpg;*.jpeg;*.gif;*.ico;*.cur;*.ani;*.jfif;*.pcx;*.bif;*.ss2;*.icl;*.tif;*.png;*.pcd;*.tga;*.jpe;"
      "*.mac;*.pntg;*.psd;*.pct;*.pic;*.pict;*.qti;*.qtif;*.drw;*.drt";

/** A pixel of ImageMagick's PAM output: grey, RGB or CMYK (ink amounts, converted without a profile), alpha last. */
QRgb pamPixel(const uchar* p, int depth, bool cmyk)
{
    // ImageMagick writes CMYK as ink amounts, so each colour channel is white minus its ink,
    // scaled down by the black ink. For example, C 0 and K 128 give (255 × 127) / 255 = 127 red,
    // and C 255 gives 0 whatever K is. A fifth sample, when present, is alpha; a four-sample CMYK
    // pixel is opaque.
    if (cmyk) {
        const auto ink = [&](int c) { return (255 - p[c]) * (255 - p[3]) / 255; };
        return qRgba(ink(0), ink(1), ink(2), depth == 5 ? p[4] : 255);
    }
    const bool grey = depth <= 2;
    // Alpha sits in the last sample only for depth 2 (grey and alpha) and depth 4 (RGB and alpha).
    // Depths 1 and 3 are opaque, and depth 1 or 2 repeats the grey sample into all three colours.
    const int alpha = depth == 2 || depth == 4 ? p[depth - 1] : 255;
    return qRgba(p[0], grey ? p[0] : p[1], grey ? p[0] : p[2], alpha);
}

/** A picture in ImageMagick's PAM output, 8 bits a sample. */
QImage fromPam(const QByteArray& pam)
{
    // The header runs up to the literal ENDHDR line, and the samples start right after it. Without
    // the P7 magic or that terminator, the output is not PAM and a null image results.
    const qsizetype end = pam.indexOf("ENDHDR\n");
    if (!pam.startsWith("P7\n") || end < 0)
        return {};
    int width = 0, height = 0, depth = 0;
    bool cmyk = false;
    // Only the WIDTH, HEIGHT, DEPTH and TUPLTYPE lines matter; MAXVAL is ignored because
    // ImageMagick is asked for 8-bit samples. Any TUPLTYPE starting with CMYK, such as CMYK_ALPHA,
    // turns on the ink conversion.
    for (const QByteArray& line : pam.left(end).split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2 && words[0] == "WIDTH")
            width = words[1].toInt();
        else if (words.size() == 2 && words[0] == "HEIGHT")
            height = words[1].toInt();
        else if (words.size() == 2 && words[0] == "DEPTH")
            depth = words[1].toInt();
        else if (words.size() == 2 && words[0] == "TUPLTYPE")
            cmyk = words[1].startsWith("CMYK");
    }
    // The offset 7 is the length of "ENDHDR\n", so p points at the first sample byte.
    const auto* p = reinterpret_cast<const uchar*>(pam.constData()) + end + 7;
    // The needed byte count is computed in 64 bits so that large dimensions cannot overflow int.
    // For example, a 3 × 2 RGB picture needs 3 × 2 × 3 = 18 bytes after the header. A CMYK tuple
    // type with fewer than four samples is refused.
    if (depth < 1 || depth > 5 || (cmyk && depth < 4) || pam.size() - end - 7 < qint64(width) * height * depth)
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // PAM rows are packed with no padding, so p simply advances depth bytes per pixel across
        // the whole image. In the output, each scanline of the ARGB32 image is written as an array
        // of QRgb.
        for (int x = 0; x < width; ++x, p += depth)
            out[x] = pamPixel(p, depth, cmyk);
    }
    return image;
}

/** ImageMagick decoding a file (its first frame), upright, to 8-bit PAM on its output. */
std::unique_ptr<QProcess> startImageMagick(const QString& convert, const QString& path)
{
    auto process = std::make_unique<QProcess>();
    // The "[0]" suffix selects the first frame, and "PAM:-" sends the decode to standard output.
    // The process runs asynchronously, and imageMagickPicture later waits for it.
    process->start(convert,
        { path + QStringLiteral("[0]"), QStringLiteral("-auto-orient"), QStringLiteral("-depth"), QStringLiteral("8"),
            QStringLiteral("PAM:-") });
    return process;
}

/** Its picture, null when it reported an error or even a warning. */
QImage imageMagickPicture(QProcess& process)
{
    // A timeout after 120 seconds, a crash or a nonzero exit gives a null image, and the caller
    // then skips the file.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    // Any text on standard error counts, so a decode that only warned is also treated as unclean.
    if (!process.readAllStandardError().isEmpty())
        return {};
    return fromPam(process.readAllStandardOutput());
}

/** The largest difference of one premultiplied channel at nine points spread over both pictures. */
int differenceAtPoints(const QImage& a, const QImage& b)
{
    // Both pictures are premultiplied so that fully transparent pixels compare equal whatever
    // colour they hide, since every channel then becomes 0.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The points are the corners, the edge midpoints and the centre. For a width of 37, x
            // is 0, 18 and 36. The points are taken from a's size and read from b too, so callers
            // must pass pictures of equal size.
            const QPoint at((x.width() - 1) * i / 2, (x.height() - 1) * j / 2);
            const QRgb s = x.pixel(at);
            const QRgb t = y.pixel(at);
            worst = std::max({ worst, std::abs(qRed(s) - qRed(t)), std::abs(qGreen(s) - qGreen(t)),
                std::abs(qBlue(s) - qBlue(t)), std::abs(qAlpha(s) - qAlpha(t)) });
        }
    }
    return worst;
}

// Pairs a path relative to the corpora, with forward slashes, with the reason it is left out of
// the comparison.
struct Exception {
    const char* file;
    const char* reason;
};

// Files ImageMagick decodes without a word that we show otherwise or refuse, and why.
constexpr const char* kBroken = "the suite marks it broken; it is refused or shown as far as it goes";
// A 5-bit maximum of 31 shifted left by 3 gives 248, where scaling gives 255. That gap is beyond
// the tolerance of 3 the comparison allows.
constexpr const char* kShifted = "5-bit colours widened by shifting, not scaling: at most 7 levels apart";
constexpr const char* kReference = "shown as the suite's reference rendering shows it; ImageMagick differs";
constexpr const char* kOpaque = "its alpha is zero everywhere: shown opaque rather than invisible";
constexpr const char* kUndefined = "pixels its runs skip are undefined: each reader fills them its own way";
constexpr const char* kScreen
    = "an animation's first frame is shown on the whole logical screen; ImageMagick gives the frame alone";
constexpr const char* kMono = "a 1-bit PCX is shown black and white; ImageMagick takes the header's palette";
constexpr const char* kLab = "Lab converted from the D50 white the file keeps; ImageMagick assumes D65";
constexpr const char* kNoComposite
    = "saved without a composite: ImageMagick shows the blank one stored, we compose the layers (a solid fill)";
constexpr const char* kQtReader
    = "left to Qt's reader, which shows it: transparency differs (noted for a reader of our own later)";

// Each file named here is dropped from the comparison by filesToCompare. The test's last loop
// requires each one to exist, so an entry naming a missing file fails with its path.
const Exception kExceptions[] = {
    { "bmpsuite/b/badheadersize.bmp", kBroken },
    { "bmpsuite/b/badrle.bmp", kBroken },
    { "bmpsuite/b/badrle4.bmp", kBroken },
    { "bmpsuite/b/badrle4bis.bmp", kBroken },
    { "bmpsuite/b/badrle4ter.bmp", kBroken },
    { "bmpsuite/b/badrlebis.bmp", kBroken },
    { "bmpsuite/b/badrleter.bmp", kBroken },
    { "image-rs/images/tiff/testsuite/ycbcr_lzw_broken.tif", kBroken },
    { "bmpsuite/g/rgb16-565.bmp", kShifted },
    { "bmpsuite/g/rgb16-565pal.bmp", kShifted },
    { "bmpsuite/g/rgb16.bmp", kShifted },
    { "bmpsuite/g/rgb16bfdef.bmp", kShifted },
    { "bmpsuite/q/rgb16faketrns.bmp", kShifted },
    { "image-rs/images/bmp/images/Info_X1_R5_G5_B5.bmp", kShifted },
    { "image-rs/images/bmp/images/Info_X1_R5_G5_B5_Top_Down.bmp", kShifted },
    { "image-rs/images/bmp/images/V4_R5_G6_B5.bmp", kShifted },
    { "bmpsuite/q/pal8os2v2.bmp", kReference },
    { "bmpsuite/q/rgb16-231.bmp", kReference },
    { "bmpsuite/q/rgb16-3103.bmp", kReference },
    { "bmpsuite/q/rgba16-1924.bmp", kReference },
    { "bmpsuite/q/rgba16-4444.bmp", kReference },
    { "bmpsuite/q/rgba16-5551.bmp", kReference },
    { "bmpsuite/q/rgba32-1010102.bmp", kReference },
    { "bmpsuite/q/rgba32-61754.bmp", kReference },
    { "bmpsuite/q/rgba32-81284.bmp", kReference },
    { "bmpsuite/q/rgb32fakealpha.bmp", kReference },
    { "image-rs/images/bmp/images/V3_X4_R4_G4_B4.bmp", kReference },
    { "image-rs/images/bmp/images/V3_X4_R4_G4_B4_Top_Down.bmp", kReference },
    { "image-rs/images/bmp/images/V5_A1_R5_G5_B5.bmp", kReference },
    { "image-rs/images/bmp/images/V5_A8_R8_G8_B8_Rgb.bmp", kReference },
    { "kimageformats/pcx/ccbug_463951.pcx", kReference },
    { "kimageformats/pcx/mono.pcx", kReference },
    { "kimageformats/psd/argb16-raw-affinityphoto-1.8.5.psd", kReference },
    { "kimageformats/tga/bwa.tga", kReference },
    { "kimageformats/tga/rgba.tga", kReference },
    { "pillow/tga/200x32_la_bl_raw.tga", kReference },
    { "pillow/tga/200x32_la_bl_rle.tga", kReference },
    { "pillow/tga/200x32_la_tl_raw.tga", kReference },
    { "pillow/tga/200x32_la_tl_rle.tga", kReference },
    { "pillow/tga/la.tga", kReference },
    { "pillow/tga/rgba16.tga", kReference },
    { "image-rs/images/bmp/images/V3_A1_R5_G5_B5.bmp", kOpaque },
    { "image-rs/images/bmp/images/V3_A1_R5_G5_B5_Top_Down.bmp", kOpaque },
    { "image-rs/images/bmp/images/V3_A4_R4_G4_B4.bmp", kOpaque },
    { "image-rs/images/bmp/images/V3_A4_R4_G4_B4_Top_Down.bmp", kOpaque },
    { "image-rs/images/tga/testsuite/b5-attrib.tga", kOpaque },
    { "image-rs/images/tga/testsuite/utc16.tga", kOpaque },
    { "image-rs/images/tga/testsuite/utc32.tga", kOpaque },
    { "bmpsuite/q/pal4rletrns.bmp", kUndefined },
    { "bmpsuite/q/pal8rletrns.bmp", kUndefined },
    { "gif-pygif/dispose-restore-background.gif", kScreen },
    { "gif-pygif/high-color.gif", kScreen },
    { "gif-pygif/image-inside-bg.gif", kScreen },
    { "gif-pygif/image-outside-bg.gif", kScreen },
    { "gif-pygif/image-overlap-bg.gif", kScreen },
    { "gif-pygif/images-combine.gif", kScreen },
    { "gif-pygif/missing-pixels.gif", kScreen },
    { "image-rs/images/gif/anim/any-disposal.gif", kScreen },
    { "image-rs/images/gif/anim/border_touching_layers.gif", kScreen },
    { "image-rs/images/gif/anim/issue_1455_undersized.gif", kScreen },
    { "image-rs/images/gif/anim/large-gif-anim-combine.gif", kScreen },
    { "image-rs/images/gif/anim/mixed-disposal.gif", kScreen },
    { "image-rs/images/gif/anim/oob.gif", kScreen },
    { "image-rs/images/gif/simple/issue_1455_oversized.gif", kScreen },
    { "pillow/gif/dispose_bgnd_transparency.gif", kScreen },
    { "pillow/gif/first_frame_transparency.gif", kScreen },
    { "pillow/pcx/pil184.pcx", kMono },
    { "psd-tools/colormodes/4x4_16bit_lab.psd", kLab },
    { "psd-tools/colormodes/4x4_8bit_lab.psd", kLab },
    { "psd-tools/unicode_pathname.psd", kNoComposite },
    { "bmpsuite/q/pal8os2sp.bmp", kQtReader },
    { "image-rs/images/ico/images/bmp-24bpp-mask.ico", kQtReader },
    { "image-rs/images/ico/images/bmp_v5_with_icc.ico", kQtReader },
    { "image-rs/images/tiff/testsuite/ycbcr_lzw_bt709.tif", kQtReader },
    { "pngsuite/tbbn2c16.png", kQtReader },
    { "pngsuite/tbgn2c16.png", kQtReader },
};

// Returns the reason of the first entry matching the relative path exactly, or null when the file
// is not listed.
const char* exceptionFor(const QString& relative)
{
    for (const Exception& exception : kExceptions) {
        if (relative == QLatin1String(exception.file))
            return exception.reason;
    }
    return nullptr;
}

/** The suites' files the pictures mode lists, but those the exceptions name, relative to the corpora. */
QStringList filesToCompare()
{
    // The patterns are matched against the file name alone, not against its folders.
    const FilePattern pictures(QString::fromLatin1(kPicturePatterns));
    const QDir root(QStringLiteral(ORBALUX_CORPORA));
    QStringList files;
    for (const char* suite : fixtures::kSuites) {
        for (const QString& path : fixtures::suiteFiles(root.path(), QString::fromLatin1(suite))) {
            // The relative form is what kExceptions holds, and the test later prefixes it with the
            // corpora path again.
            const QString relative = root.relativeFilePath(path);
            if (pictures.matches(QFileInfo(path).fileName()) && !exceptionFor(relative))
                files << relative;
        }
    }
    return files;
}

// Loads through the same LoadPicture path as the application and requires it to raise no error. On
// an error the picture stays null, and only the failed expectation is reported.
void expectShownAlike(const QString& path, const QImage& reference)
{
    QImage picture;
    EXPECT_EQ(errorNumberOf([&] { picture = LoadPicture(path).pixmap().toImage(); }), 0);
    if (picture.isNull())
        return;
    EXPECT_EQ(picture.size(), reference.size());
    // Pixels are compared only when the sizes agree, because differenceAtPoints reads both
    // pictures at points derived from the first one's size.
    if (picture.size() == reference.size()) {
        // Up to 3 levels out of 255 on any premultiplied channel are allowed at each of the nine
        // points.
        EXPECT_LE(differenceAtPoints(picture, reference), 3);
    }
}

} // namespace

TEST(PictureSuites, EveryPictureImageMagickShowsIsShownAlike)
{
    const fixtures::ProfileBlind blind; // ImageMagick's decodes are not converted by their profiles
    if (!QDir(QStringLiteral(ORBALUX_CORPORA)).exists())
        GTEST_SKIP() << "public test suites not present at " ORBALUX_CORPORA;
    // Only /usr/bin is searched, so an ImageMagick installed elsewhere leaves the test skipped.
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"), { QStringLiteral("/usr/bin") });
    if (convert.isEmpty())
        GTEST_SKIP() << "no ImageMagick";
    // Whole pictures, whatever screen the test runs on: the kept region is tested on its own.
    setPictureRegion(QSize(1 << 15, 1 << 15));
    const QStringList files = filesToCompare();
    // Files are taken in batches of four. All four decoders of a batch start before the first is
    // waited for. For example, 10 files run as 0–3, 4–7 and 8–9.
    constexpr qsizetype kSideBySide = 4; // ImageMagick decodes the next files while ours are loaded
    int compared = 0;
    for (qsizetype first = 0; first < files.size(); first += kSideBySide) {
        // The decoders are destroyed at the end of each batch, so at most four ImageMagick
        // processes exist at once.
        std::vector<std::unique_ptr<QProcess>> decoders;
        for (qsizetype i = first; i < std::min(first + kSideBySide, files.size()); ++i)
            decoders.push_back(startImageMagick(convert, QStringLiteral(ORBALUX_CORPORA "/") + files[i]));
        for (qsizetype i = first; i < std::min(first + kSideBySide, files.size()); ++i) {
            // The decoder index i − first is the one started for files[i] in the loop above.
            const QImage reference = imageMagickPicture(*decoders[size_t(i - first)]);
            if (reference.isNull())
                continue; // not a clean decode there either
            SCOPED_TRACE(files[i].toStdString());
            // Only files with a clean ImageMagick decode are counted, so compared can be lower
            // than the number of files.
            ++compared;
            expectShownAlike(QStringLiteral(ORBALUX_CORPORA "/") + files[i], reference);
        }
    }
    // This catches a run that silently compares almost nothing, for instance when every
    // ImageMagick decode fails or warns.
    EXPECT_GT(compared, 700);
    for (const Exception& exception : kExceptions) // the list names files that are there
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(ORBALUX_CORPORA "/") + QLatin1String(exception.file)))
            << exception.file;
}
