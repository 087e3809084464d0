// SPDX-License-Identifier: MIT
// The samples in the hot folders: two pictures, a short sound and the frames
// of a short clip, so that a first start has something to open.
#include <cmath>
#include <numbers>
#include <random>

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "artwork.h"

// Paints back to front, so each step covers the last. The sky comes first, then a sun that fades
// to transparent at its rim, then three hill layers with the darkest nearest, and then a lake
// strip over the bottom 22%. A grain pass on the finished pixels comes last.
QImage drawSunset(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The sky gradient ends at 0.62 of the height. Below that, the default pad spread repeats the
    // last stop down to the bottom of the fill.
    QLinearGradient sky(0, 0, 0, height * 0.62);
    sky.setColorAt(0, QColor(0x1e, 0x2a, 0x5c));
    sky.setColorAt(0.55, QColor(0xd9, 0x6a, 0x4c));
    sky.setColorAt(1, QColor(0xff, 0xc8, 0x6a));
    p.fillRect(image.rect(), sky);
    // The gradient radius equals the drawn radius of 0.16 of the height, so the alpha-0 stop falls
    // exactly on the rim and the sun has no hard edge.
    QRadialGradient sun(QPointF(width * 0.68, height * 0.55), height * 0.16);
    sun.setColorAt(0, QColor(0xff, 0xf4, 0xc8));
    sun.setColorAt(0.45, QColor(0xff, 0xd0, 0x60));
    sun.setColorAt(1, QColor(0xff, 0xd0, 0x60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(width * 0.68, height * 0.55), height * 0.16, height * 0.16);
    const QColor hills[] = { QColor(0x5a, 0x3a, 0x5e), QColor(0x3a, 0x28, 0x48), QColor(0x22, 0x1a, 0x30) };
    // Each layer sits lower and waves faster than the one before it. For a height of 600, layer 0
    // centres on y 300 and layer 2 on y 372, each within ±30.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath ridge(QPointF(0, height));
        // The path starts at the bottom-left corner. Stepping by 8 up to width + 8 puts the last
        // ridge point past the right edge, so the closing line to (width, height) leaves no gap at
        // the right.
        for (int x = 0; x <= width + 8; x += 8) {
            const double y
                = height * (0.5 + 0.06 * layer) + std::sin(x * (0.011 + 0.004 * layer) + layer) * height * 0.05;
            ridge.lineTo(x, y);
        }
        ridge.lineTo(width, height);
        p.setBrush(hills[layer]);
        p.drawPath(ridge);
    }
    QLinearGradient lake(0, height * 0.78, 0, height);
    lake.setColorAt(0, QColor(0xc8, 0x7a, 0x5a));
    lake.setColorAt(1, QColor(0x1a, 0x20, 0x40));
    p.fillRect(QRectF(0, height * 0.78, width, height * 0.22), lake);
    // The painter is ended here, so all drawing is complete before the pixels are rewritten
    // directly.
    p.end();
    // The fixed seed 7 makes the grain, and so the written file, the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 stores one 32-bit QRgb per pixel, so a scan line can be read as an array of
        // QRgb.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The same offset n, between -6 and 6, goes to all three channels, so the grain
            // changes brightness but not hue. The clamp keeps each channel in 0..255, so red 252
            // with n = 6 gives 255.
            const int n = grain(random);
            line[x] = qRgb(std::clamp(qRed(line[x]) + n, 0, 255), std::clamp(qGreen(line[x]) + n, 0, 255),
                std::clamp(qBlue(line[x]) + n, 0, 255));
        }
    }
    return image;
}

namespace {

/** Petals round a centre, like a flower seen from above. */
QImage flower(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(0x2f, 0x5d, 0x34));
    const QPointF c(width / 2.0, height / 2.0);
    // Twelve petals at 30° steps fill the full circle. save and restore keep each translate and
    // rotate from adding up across petals.
    for (int petal = 0; petal < 12; ++petal) {
        p.save();
        p.translate(c);
        p.rotate(petal * 30);
        QLinearGradient shade(0, 0, 0, -height * 0.42);
        shade.setColorAt(0, QColor(0xff, 0xf0, 0xf6));
        shade.setColorAt(1, QColor(0xe0, 0x5a, 0x8a));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        // In the rotated frame the petal runs from 0.42 to 0.06 of the height above the centre.
        // The shade gradient runs from the centre outward, so each petal is pale at its inner end.
        p.drawEllipse(QRectF(-width * 0.06, -height * 0.42, width * 0.12, height * 0.36));
        p.restore();
    }
    p.setBrush(QColor(0xff, 0xc8, 0x4a));
    // The centre disc has a radius of 0.09 of the height, which is more than the petals' inner end
    // at 0.06. With a height of 300, the disc's radius of 27 hides every petal end at 18.
    p.drawEllipse(c, height * 0.09, height * 0.09);
    return image;
}

// Writes little-endian, low byte first, so 0x1234 becomes 0x34 then 0x12. RIFF headers and WAV
// samples use this byte order.
void put16(QByteArray& bytes, quint16 value)
{
    bytes.append(char(value & 0xff));
    bytes.append(char(value >> 8));
}

void put32(QByteArray& bytes, quint32 value)
{
    // The low half goes first, which keeps the whole 32-bit value little-endian.
    put16(bytes, quint16(value & 0xffff));
    put16(bytes, quint16(value >> 16));
}

/** A two-second chime, 22050 Hz mono 16-bit: three bell tones that fade. */
QByteArray chime()
{
    constexpr int kRate = 22050;
    // 22050 × 2 = 44100 samples, two seconds of mono audio.
    constexpr int kSamples = kRate * 2;
    const double notes[] = { 659.25, 783.99, 1046.5 };
    QByteArray pcm;
    for (int i = 0; i < kSamples; ++i) {
        const double t = double(i) / kRate;
        double sample = 0;
        for (int n = 0; n < 3; ++n) {
            // The notes start at 0, 0.35 and 0.70 s. At i = 11025 (t = 0.5), only the first two
            // sound.
            const double start = n * 0.35;
            if (t >= start)
                sample += std::sin(2 * std::numbers::pi * notes[n] * (t - start)) * std::exp(-3.0 * (t - start)) / 3;
        }
        // Dividing by 3 bounds the sum of the three sines to ±1, and scaling by 26000 stays under
        // 32767. The qint16 cast keeps the two's-complement bits that put16 writes out.
        put16(pcm, quint16(qint16(sample * 26000)));
    }
    QByteArray wav = "RIFF";
    // The RIFF size counts everything after its own field: 4 bytes for "WAVE", 24 for the fmt
    // chunk and 8 for the data header, which make 36, plus the samples.
    put32(wav, 36 + quint32(pcm.size()));
    wav += "WAVEfmt ";
    // fmt fields in order: chunk size 16, format 1 (PCM), 1 channel, the sample rate, a byte rate
    // of rate × 2 bytes, a block align of 2 and 16 bits per sample.
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, kRate);
    put32(wav, kRate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav += "data";
    put32(wav, quint32(pcm.size()));
    return wav + pcm;
}

/** One frame of the clip: a moon going round the orb. */
QImage clipFrame(int frame, int frames)
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient space(0, 0, 0, 240);
    space.setColorAt(0, QColor(0x05, 0x0a, 0x20));
    space.setColorAt(1, QColor(0x14, 0x24, 0x50));
    p.fillRect(image.rect(), space);
    // The moon travels an ellipse 120 wide and 36 high in its radii around (160, 120). Frame 0
    // puts it at (280, 120), and the angle advances 2π/frames per frame.
    const double angle = 2 * std::numbers::pi * frame / frames;
    const QPointF moon(160 + 120 * std::cos(angle), 120 + 36 * std::sin(angle));
    // A negative sine means the upper half of the ellipse. There the moon is drawn before the orb
    // so the orb covers it; on the lower half it is drawn after.
    const bool behind = std::sin(angle) < 0;
    auto drawMoon = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xc8, 0x4a));
        p.drawEllipse(moon, 9, 9);
    };
    if (behind)
        drawMoon();
    paintOrb(p, QPointF(160, 120), 58, true);
    if (!behind)
        drawMoon();
    return image;
}

} // namespace

bool writeSamples(const QDir& program)
{
    // The mkpath results are not checked.
    QDir().mkpath(program.filePath(QStringLiteral("Pictures")));
    QDir().mkpath(program.filePath(QStringLiteral("Audio")));
    // `ok = save(...) && ok` evaluates the save first, so every file is still attempted after a
    // failure, and the result is false if any save failed.
    bool ok = saveImage(drawSunset(800, 600), program.filePath(QStringLiteral("Pictures/Západ slnka.jpg")), "JPEG");
    ok = saveImage(flower(400, 300), program.filePath(QStringLiteral("Pictures/Kvet.png")), "PNG") && ok;
    ok = writeFile(program.filePath(QStringLiteral("Audio/Zvonček.wav")), chime()) && ok;
    return ok;
}

bool writeClipFrames(const QDir& folder)
{
    QDir().mkpath(folder.path());
    constexpr int kFrames = 75;
    bool ok = true;
    // The number is zero-padded to three digits, from frame000.png to frame074.png, so the names
    // sort in frame order. Frame 7, for example, becomes frame007.png.
    for (int frame = 0; frame < kFrames; ++frame)
        ok = saveImage(clipFrame(frame, kFrames),
                 folder.filePath(QStringLiteral("frame%1.png").arg(frame, 3, 10, QLatin1Char('0'))), "PNG")
            && ok;
    return ok;
}
