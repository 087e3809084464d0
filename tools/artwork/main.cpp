// SPDX-License-Identifier: MIT
// Writes design pictures into a folder.
// Usage: make_artwork design|skin|samples|clip FOLDER
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QGuiApplication>

#include "artwork.h"

namespace {

/** The pictures compiled into the programs: splash, busy indicator, icon. */
bool writeDesign(const QDir& out)
{
    // The save comes before "&& ok" in each line, so every file is still attempted after a
    // failure. With "ok && save" the short-circuit would skip the rest.
    bool ok = saveImage(drawSplash(), out.filePath(QStringLiteral("splash.bmp")), "BMP");
    ok = saveImage(drawBanner(), out.filePath(QStringLiteral("run-banner.bmp")), "BMP") && ok;
    ok = saveImage(drawIndicator(false), out.filePath(QStringLiteral("indicator-idle.bmp")), "BMP") && ok;
    ok = saveImage(drawIndicator(true), out.filePath(QStringLiteral("indicator-busy.bmp")), "BMP") && ok;
    ok = saveImage(drawSunset(341, 274).convertToFormat(QImage::Format_RGB888),
             out.filePath(QStringLiteral("secret.bmp")), "BMP")
        && ok;
    for (int size : { 16, 32, 48 })
        ok = saveImage(drawIcon(size), out.filePath(QStringLiteral("icon-%1.png").arg(size)), "PNG") && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2. A failed write exits with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s design|skin|samples|clip FOLDER\n", argv[0]);
        return 2;
    }
    // The offscreen platform must be set before QGuiApplication is built, so the tool runs without
    // a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // mkpath's result is not checked; a folder that cannot be made shows up later as write errors.
    QDir().mkpath(out.path());
    bool ok = false;
    // An unknown mode leaves ok false, so it reports that not everything was written and exits
    // with 1.
    if (std::strcmp(argv[1], "design") == 0)
        ok = writeDesign(out);
    else if (std::strcmp(argv[1], "skin") == 0)
        ok = writeSkin(out);
    else if (std::strcmp(argv[1], "samples") == 0)
        ok = writeSamples(out);
    else if (std::strcmp(argv[1], "clip") == 0)
        ok = writeClipFrames(out);
    if (!ok)
        std::fprintf(stderr, "%s: could not write everything into %s\n", argv[0], argv[2]);
    return ok ? 0 : 1;
}
