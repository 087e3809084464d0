// SPDX-License-Identifier: MIT
#include <cstdio>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include "artwork.h"

namespace {

/** The samples' photo quality: small files without visible blocks. */
constexpr int kJpegQuality = 90;

} // namespace

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The flush and the close are checked too: a full disk shows only there, and a cut picture must fail the build.
    const bool ok
        = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (ok && file.error() == QFileDevice::NoError)
        return true;
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
    return false;
}

bool saveImage(const QImage& image, const QString& path, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "JPEG") == 0)
        writer.setQuality(kJpegQuality);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot encode %s\n", qPrintable(path));
        return false;
    }
    return writeFile(path, bytes);
}
