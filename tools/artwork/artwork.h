// SPDX-License-Identifier: MIT
// The design pictures of the programs, drawn in code so that they can be
// regenerated and checked pixel by pixel.
#pragma once

#include <QImage>
#include <QPointF>

class QByteArray;
class QDir;
class QPainter;
class QString;

/** Writes bytes to a file, every step checked; says on stderr what failed. */
bool writeFile(const QString& path, const QByteArray& bytes);
/** Writes a picture in a format ("BMP", "PNG", "JPEG" at quality 90) as writeFile does. */
bool saveImage(const QImage& image, const QString& path, const char* format);

/** The splash window's 300 x 300 background. */
QImage drawSplash();
/** The install finisher's 163 x 312 banner. */
QImage drawBanner();
/** The program icon at one of its sizes (16, 32, 48), with a transparent background. */
QImage drawIcon(int size);
/** The busy indicator's 42 x 30 pictures: idle (a green light) and busy (an amber hourglass). */
QImage drawIndicator(bool busy);

/** Writes the twenty bitmaps of the skin "Main" into a folder. */
bool writeSkin(const QDir& folder);

/** Writes the hot folders' sample pictures and sound into the program folder. */
bool writeSamples(const QDir& program);
/** Writes the frames of the sample clip (frame000.png ...) into a folder. */
bool writeClipFrames(const QDir& folder);

/** A photo-like evening landscape: sky, sun, hills and a lake, with a little grain. */
QImage drawSunset(int width, int height);

/** The glowing orb of the product's design. */
void paintOrb(QPainter& painter, QPointF centre, qreal radius, bool glow);
