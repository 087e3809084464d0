// SPDX-License-Identifier: MIT
// Writes every design picture into one folder.
// Usage: make_artwork OUTPUT_FOLDER
#include <cstdio>

#include <QDir>
#include <QGuiApplication>

#include "artwork.h"

namespace {

bool save(const QImage& image, const QString& path, const char* format)
{
    if (image.save(path, format))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = save(drawSplash(), out.filePath(QStringLiteral("splash.bmp")), "BMP");
    ok = save(drawIndicator(false), out.filePath(QStringLiteral("indicator-idle.bmp")), "BMP") && ok;
    ok = save(drawIndicator(true), out.filePath(QStringLiteral("indicator-busy.bmp")), "BMP") && ok;
    for (int size : { 16, 32, 48 })
        ok = save(drawIcon(size), out.filePath(QStringLiteral("icon-%1.png").arg(size)), "PNG") && ok;
    return ok ? 0 : 1;
}
