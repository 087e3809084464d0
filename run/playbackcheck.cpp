// SPDX-License-Identifier: MIT
#include "playbackcheck.h"

#include <cmath>
#include <numbers>

#include <QAudioOutput>
#include <QBuffer>
#include <QDataStream>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include "errors/runtimeerror.h"

namespace run {

namespace {

constexpr quint32 kRate = 8000;
constexpr quint32 kSamples = kRate * 3 / 10;
constexpr quint32 kDataSize = kSamples * 2;

/** A 0.3 s, 440 Hz, 16-bit mono PCM WAV file. */
QByteArray testSound()
{
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + kDataSize);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1); // chunk size, PCM, mono
    out << kRate << quint32(kRate * 2) << quint16(2) << quint16(16); // bytes per second and frame, bits
    out.writeRawData("data", 4);
    out << kDataSize;
    for (quint32 i = 0; i < kSamples; ++i)
        out << static_cast<qint16>(4000 * std::sin(2 * std::numbers::pi * 440 * i / kRate));
    return wav;
}

[[noreturn]] void fail(const QString& why)
{
    throw forms::RuntimeError(forms::CannotCreateComponent, QStringLiteral("media player: %1").arg(why));
}

} // namespace

void requirePlayback(int timeoutMs)
{
    QBuffer sound;
    sound.setData(testSound());
    sound.open(QIODevice::ReadOnly);
    QAudioOutput output;
    // The sound only proves that playback works: nobody needs to hear it.
    output.setMuted(true);
    QMediaPlayer player;
    player.setAudioOutput(&output);

    QEventLoop loop;
    QString error;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&](QMediaPlayer::Error, const QString& text) {
        error = text;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    player.setSourceDevice(&sound, QUrl(QStringLiteral("test.wav")));
    player.play();
    // A click now must not start anything while the window is still being made.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QMediaPlayer::MediaStatus status = player.mediaStatus();
    // Emptied before it goes: the engine's own destruction removes a loaded decoder's pads and
    // gets called back half destroyed.
    player.setSource(QUrl());

    if (!error.isEmpty())
        fail(QStringLiteral("the test sound did not play (%1)").arg(error));
    if (status != QMediaPlayer::EndOfMedia)
        fail(QStringLiteral("the test sound did not play to its end"));
}

} // namespace run
