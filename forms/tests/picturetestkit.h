// SPDX-License-Identifier: MIT
// Helpers of the picture loader's tests: pictures written by Qt's writers,
// the loader's error number, how far two pictures differ, and running an
// independent writer of a format.
#pragma once

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "errornumber.h"
#include "filebytes.h"
#include "memorypeak.h"
#include "pictures/colourconversion.h"
#include "pictures/loadpicture.h"

namespace forms::fixtures {

/**
 * While it lives, pictures show by their decoded numbers, their colour
 * profiles ignored: for comparing decoders with references that ignore them
 * too (the colour conversion has tests of its own).
 */
struct ProfileBlind {
    ProfileBlind() { colour::setProfilesIgnored(true); }
    ~ProfileBlind() { colour::setProfilesIgnored(false); }
    ProfileBlind(const ProfileBlind&) = delete;
    ProfileBlind& operator=(const ProfileBlind&) = delete;
};

/** image as Qt's writer of format writes it at quality (a JPEG progressive and optimised as asked). */
inline QByteArray qtWritten(
    const QImage& image, const char* format, int quality, bool progressive = false, bool optimized = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.setOptimizedWrite(optimized);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

/** The number LoadPicture fails with on path, 0 when it loads. */
inline int errorOf(const QString& path)
{
    return errorNumberOf([&path] { LoadPicture(path); });
}

/**
 * The largest difference of one channel between two pictures, compared
 * premultiplied (a fully transparent pixel has no colour) and in 8 bits.
 * -1 when the sizes differ.
 */
inline int difference(const QImage& a, const QImage& b, bool colourOnly = false)
{
    if (a.size() != b.size())
        return -1;
    const QImage::Format format = colourOnly ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    const QImage x = colourOnly ? a.convertToFormat(QImage::Format_ARGB32) : a.convertToFormat(format);
    const QImage y = colourOnly ? b.convertToFormat(QImage::Format_ARGB32) : b.convertToFormat(format);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            const QRgb s = p[column];
            const QRgb t = q[column];
            worst = std::max({ worst, std::abs(qRed(s) - qRed(t)), std::abs(qGreen(s) - qGreen(t)),
                std::abs(qBlue(s) - qBlue(t)), colourOnly ? 0 : std::abs(qAlpha(s) - qAlpha(t)) });
        }
    }
    return worst;
}

/** What a program writes to its output for input, or nothing when it is missing or fails. */
inline QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    const QString path = QStandardPaths::findExecutable(program, { QStringLiteral("/usr/bin") });
    if (path.isEmpty())
        return {};
    QProcess process;
    process.start(path, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

/**
 * The PNG png with its end chunk replaced by a text chunk that declares
 * almost 2 GiB and holds a few bytes: the file ends inside it.
 */
inline QByteArray withOverlongTextChunk(const QByteArray& png)
{
    const QByteArray declared = QByteArray::fromHex("7ff00000");
    return png.left(png.size() - 12) + declared + QByteArray("tEXtComment\0abc", 15);
}

/** The public picture test suites beside the project. */
inline const char* const kSuites[] = { "bmpsuite", "gif-pygif", "image-rs", "jpeg-decoder", "kimageformats", "libtiff",
    "pillow", "pngsuite", "psd-tools" };

/** The files of one suite under root, without the suites' notes and expected results, sorted. */
inline QStringList suiteFiles(const QString& root, const QString& suite)
{
    QStringList files;
    QDirIterator it(root + QLatin1Char('/') + suite, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString suffix = QFileInfo(path).suffix().toLower();
        // The suites' notes and expected results are not pictures to try.
        if (suffix != QLatin1String("md") && suffix != QLatin1String("txt") && suffix != QLatin1String("json"))
            files << path;
    }
    files.sort();
    return files;
}

} // namespace forms::fixtures
