// SPDX-License-Identifier: MIT
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVideoSink>

#include "components/mediaplayer.h"
#include "errornumber.h"
#include "errors/runtimeerror.h"
#include "filebytes.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "media/libav.h"
#include "media/mediaprobe.h"
#include "media/midifile.h"
#include "media/playtime.h"
#include "media/videoview.h"
#include "memorypeak.h"
#include "qtprinters.h"
#include "recorders.h"
#include "temptree.h"
#include "waits.h"

using namespace forms;
using forms::fixtures::TempTree;

namespace {

using fixtures::errorNumberOf;
using fixtures::riffChunk;
using fixtures::waitUntil;

// Sample rate of every WAV and AIFF tone built here; at 22050 Hz a 3000 ms tone holds 66150
// samples, or 132300 bytes of 16-bit mono.
constexpr int kSampleRate = 22050;
// Appends the low size bytes of value, most significant first, as SMF, AIFF and other big-endian
// headers want: 0x1234 with size 2 gives 0x12 then 0x34, and any bits above size * 8 are dropped.
void appendBigEndian(QByteArray& bytes, quint64 value, int size)
{
    // For size 4 the shifts run 24, 16, 8, 0.
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xff));
}

// The little-endian counterpart used for RIFF fields: 0x1234 with size 2 gives 0x34 then 0x12.
void appendLittleEndian(QByteArray& bytes, quint64 value, int size)
{
    // Shifts run upward from 0, so the least significant byte is written first.
    for (int shift = 0; shift < size * 8; shift += 8)
        bytes.append(static_cast<char>((value >> shift) & 0xff));
}

/** A 440 Hz tone, 16-bit mono. */
QByteArray toneSamples(int milliseconds, bool bigEndian)
{
    // Two bytes per sample, so the result is 2 * count bytes long.
    QByteArray samples;
    // The product is taken in int before dividing: 30000 ms gives 661,500,000, still in range.
    // Zero milliseconds gives no samples, which wav(0) relies on for a file that is only a header.
    const int count = kSampleRate * milliseconds / 1000;
    for (int i = 0; i < count; ++i) {
        // An amplitude of 8000 keeps the tone at about a quarter of the 16-bit range; the phase
        // steps by 440 cycles over each second of 22050 samples.
        const double value = 8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / kSampleRate);
        // Goes through qint16 to quint16 so a negative sample is written as its 16-bit two's
        // complement pattern, for instance -8000 as 0xE0C0.
        const auto sample = static_cast<quint16>(static_cast<qint16>(value));
        // AIFF samples are big-endian, WAV samples little-endian.
        if (bigEndian)
            appendBigEndian(samples, sample, 2);
        else
            appendLittleEndian(samples, sample, 2);
    }
    return samples;
}

// A canonical PCM WAV: a 44-byte header of RIFF, fmt and data chunk headers, then the tone.
QByteArray wav(int milliseconds)
{
    const QByteArray samples = toneSamples(milliseconds, false);
    QByteArray bytes("RIFF");
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk (8 + 16) and the
    // data chunk header (8), 36 in all, plus the samples; 3000 ms gives 36 + 132300 = 132336.
    appendLittleEndian(bytes, 36 + samples.size(), 4);
    bytes.append("WAVEfmt ");
    // A fmt body of 16 bytes is the plain PCM form with no extension.
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2); // PCM
    appendLittleEndian(bytes, 1, 2); // mono
    appendLittleEndian(bytes, kSampleRate, 4);
    // Byte rate: 22050 samples a second times 2 bytes each, 44100.
    appendLittleEndian(bytes, quint64 { kSampleRate } * 2, 4);
    // Block alignment: one frame of one 16-bit channel is 2 bytes.
    appendLittleEndian(bytes, 2, 2);
    appendLittleEndian(bytes, 16, 2);
    bytes.append("data");
    // Data length; for wav(0) it is 0 and the whole file is the 44-byte header.
    appendLittleEndian(bytes, samples.size(), 4);
    return bytes + samples;
}

/** The 80-bit extended float AIFF stores its sample rate in. */
void appendExtended(QByteArray& bytes, quint32 value)
{
    // Finds the highest set bit of value, which becomes the binary exponent: 22050 is 0x5622,
    // whose top bit is bit 14.
    int exponent = 31;
    while ((value & (1U << exponent)) == 0)
        --exponent;
    // Sign 0 and the exponent biased by 16383: for 22050, 16383 + 14 = 16397.
    appendBigEndian(bytes, 16383 + exponent, 2);
    // The 64-bit mantissa keeps its leading 1 explicitly in bit 63, so value is shifted left until
    // its top bit lands there: 22050 shifted by 49.
    appendBigEndian(bytes, quint64 { value } << (63 - exponent), 8);
}

// An AIFF file: a FORM container of form type AIFF holding a COMM chunk that describes the sound
// and an SSND chunk with the big-endian samples.
QByteArray aiff(int milliseconds)
{
    const QByteArray samples = toneSamples(milliseconds, true);
    QByteArray chunks("COMM");
    // COMM body of 18 bytes: channels (2), sample frames (4), bits per sample (2) and the 10-byte
    // extended sample rate.
    appendBigEndian(chunks, 18, 4);
    appendBigEndian(chunks, 1, 2); // mono
    // Sample frames, not bytes: two bytes per mono frame, so 3000 ms gives 66150.
    appendBigEndian(chunks, samples.size() / 2, 4);
    appendBigEndian(chunks, 16, 2);
    appendExtended(chunks, kSampleRate);
    chunks.append("SSND");
    // The SSND length counts its 8 bytes of offset and block size ahead of the samples.
    appendBigEndian(chunks, 8 + samples.size(), 4);
    appendBigEndian(chunks, 0, 8); // offset, block size
    chunks.append(samples);
    QByteArray bytes("FORM");
    // The FORM size counts the 4-byte form type "AIFF" plus all chunks.
    appendBigEndian(bytes, 4 + chunks.size(), 4);
    return bytes + "AIFF" + chunks;
}

// A Standard MIDI File chunk: a four-character id, its body length as 32 bits big-endian, then the
// body.
QByteArray smfChunk(const char* id, const QByteArray& body)
{
    // The id is copied up to its terminating zero, so it must be a C string of four characters.
    QByteArray bytes(id);
    appendBigEndian(bytes, body.size(), 4);
    return bytes + body;
}

// The MThd chunk: 6 bytes of format, track count and division. Nothing ties the count to the
// tracks that follow, so tests pass mismatched counts to build broken files.
QByteArray smfHeader(int format, int tracks, int division)
{
    QByteArray body;
    appendBigEndian(body, format, 2);
    appendBigEndian(body, tracks, 2);
    appendBigEndian(body, division, 2);
    return smfChunk("MThd", body);
}

/** A piano arpeggio, half a second a note at the default tempo and 240 ticks a quarter note. */
QByteArray midiTrack(int notes)
{
    // Delta time 0, program change on channel 1 to program 0.
    QByteArray events("\x00\xc0\x00", 3);
    for (int i = 0; i < notes; ++i) {
        // Notes rise by four semitones from middle C: 60, 64, 68 and so on.
        const char note = static_cast<char>(60 + 4 * i);
        // Note on at delta 0, velocity 0x64 (100).
        events.append('\x00').append('\x90').append(note).append('\x64');
        // The delta 0x81 0x70 is a variable-length quantity: (1 << 7) | 0x70 = 128 + 112 = 240
        // ticks, one quarter note, half a second at the default tempo; the note then ends with a
        // note off of velocity 0. So midi(4) lasts 2 s and midi(6) 3 s.
        events.append("\x81\x70", 2).append('\x80').append(note).append('\x00'); // 240 ticks later
    }
    // End-of-track meta event (FF 2F with length 0) at delta 0.
    events.append("\x00\xff\x2f\x00", 4);
    return smfChunk("MTrk", events);
}

// Format 0 with one track and 240 ticks a quarter note, matching the deltas in midiTrack.
QByteArray midi(int notes)
{
    return smfHeader(0, 1, 240) + midiTrack(notes);
}

// Takes an explicit size so zero bytes inside the data are kept; a plain C string would end at the
// first zero.
QByteArray bytes(const char* data, qsizetype size)
{
    return QByteArray(data, size);
}

/** A track of the given events; the end-of-track event is not added. */
QByteArray track(const QByteArray& events)
{
    // Callers add kEnd themselves, so tests can build tracks that lack it.
    return smfChunk("MTrk", events);
}

// End of track at delta 0.
const QByteArray kEnd = bytes("\x00\xff\x2f\x00", 4);
// Note on for middle C at velocity 100, delta 0, with no note off.
const QByteArray kNote = bytes("\x00\x90\x3c\x64", 4);

/** A format 0 file around one track of the given events. */
QByteArray song(const QByteArray& events)
{
    // A division of 96 ticks a quarter note; only the events differ from case to case.
    return smfHeader(0, 1, 96) + track(events);
}

/** A chunk whose declared length is not what follows it. */
QByteArray chunkClaiming(const char* id, quint32 length, const QByteArray& body)
{
    // The length is written as given whatever body follows, so 0xffffffff can head a 4-byte body.
    QByteArray chunk(id);
    appendBigEndian(chunk, length, 4);
    return chunk + body;
}

// A RIFF file of form type RMID; the size counts the 4-byte "RMID" plus the chunks.
QByteArray rmid(const QByteArray& chunks)
{
    QByteArray bytes("RIFF");
    appendLittleEndian(bytes, 4 + chunks.size(), 4);
    return bytes + "RMID" + chunks;
}

QByteArray randomBytes(qsizetype size)
{
    // A fixed seed makes the noise the same on every run, so a result can be reproduced.
    QRandomGenerator generator(1234);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

/** A file made by the ffmpeg tool (install-deps.sh installs it for the tests); empty when that failed. */
QString ffmpegFile(TempTree& tree, const QString& name, const QStringList& arguments)
{
    // The output path is appended after all arguments, where ffmpeg takes its output file.
    QString path = tree.path() + QLatin1Char('/') + name;
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error") } + arguments
            + QStringList { path });
    // Waits up to 60 s; a failure to start, a crash, a timeout or a non-zero exit gives an empty
    // string, which the tests report as a missing ffmpeg.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return path;
}

// An ffmpeg input read from a libavfilter source description, so no input file is needed.
QStringList lavfi(const char* source)
{
    return { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QString::fromLatin1(source) };
}

QString mp3File(TempTree& tree, const QString& name)
{
    // Three seconds of a 440 Hz sine at 22050 Hz in libmp3lame; the container follows from the
    // output name's extension.
    return ffmpegFile(tree, name,
        lavfi("sine=frequency=440:duration=3:sample_rate=22050")
            + QStringList { QStringLiteral("-c:a"), QStringLiteral("libmp3lame") });
}

/** MPEG-1 system stream, plain red picture and a tone: the colour shows whether a frame was drawn. */
QString mpegFile(TempTree& tree, const QString& name)
{
    // Two generated inputs, a red 160 x 120 picture at 25 frames a second and a sine, both 3 s
    // long; -f mpeg forces an MPEG program stream whatever the name.
    return ffmpegFile(tree, name,
        lavfi("color=c=red:size=160x120:rate=25:duration=3") + lavfi("sine=frequency=440:duration=3")
            + QStringList { QStringLiteral("-c:v"), QStringLiteral("mpeg1video"), QStringLiteral("-c:a"),
                QStringLiteral("mp2"), QStringLiteral("-f"), QStringLiteral("mpeg") });
}

/** RealAudio 14.4: libavformat reads it, the playback engine has no decoder for it in this container. */
QString realAudio144File(TempTree& tree, const QString& name)
{
    // Mono 8000 Hz audio in real_144, written to an rm container.
    return ffmpegFile(tree, name,
        lavfi("sine=frequency=440:duration=2:sample_rate=8000")
            + QStringList { QStringLiteral("-c:a"), QStringLiteral("real_144"), QStringLiteral("-ac"),
                QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rm") });
}

bool isPlaying(MediaPlayer& player)
{
    // The engine behind the player; the test reads its state directly rather than through the
    // player's controls.
    const QMediaPlayer& engine = *player.playback();
    // All three must hold: playing state and buffered media alone may be reported before any sound
    // is out, so the position must also have moved past 0.
    return engine.playbackState() == QMediaPlayer::PlayingState && engine.mediaStatus() == QMediaPlayer::BufferedMedia
        && engine.position() > 0;
}

bool isRed(QRgb pixel)
{
    // Loose thresholds leave room for the colour conversion of MPEG-1 decoding.
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

bool isBlack(QRgb pixel)
{
    // Below 16 in every channel counts as the black of the bars around a picture.
    return qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
}

/** The player as the viewer's window holds it. */
struct ShownPlayer {
    // The same size as the player in the display test, so layouts match across tests.
    ShownPlayer()
    {
        // Shown at once, since some checks look at what is drawn.
        player.resize(473, 353);
        player.show();
    }
    // No parent, so the player is a window of its own.
    MediaPlayer player { nullptr };
};

// ---------------------------------------------------------------------------------------------

struct FormatRow {
    const char* name;
    const char* file;
    // Writes the sample into the tree under the given name and returns its path, or an empty
    // string when the sample could not be made.
    std::function<QString(TempTree&, const QString&)> make;
    // Whether the engine must report a video stream and the display show video rather than the
    // sound panel.
    bool video;
};

// Lets samples built in memory fit the same signature as the ffmpeg makers.
QString written(TempTree& tree, const QString& name, const QByteArray& content)
{
    return tree.file(name, content);
}

// One sample of each format the player must accept, built in memory where possible and by ffmpeg
// for MP3 and MPEG.
const FormatRow kFormats[] = {
    { "WAV", "tone.wav", [](TempTree& t, const QString& n) { return written(t, n, wav(3000)); }, false },
    { "AIFF", "tone.aiff", [](TempTree& t, const QString& n) { return written(t, n, aiff(3000)); }, false },
    { "MIDI", "song.mid", [](TempTree& t, const QString& n) { return written(t, n, midi(6)); }, false },
    { "RIFF MIDI", "song.rmi",
        [](TempTree& t, const QString& n) { return written(t, n, rmid(riffChunk("data", midi(6)))); }, false },
    { "MP3", "tone.mp3", mp3File, false },
    { "MPEG-1 video", "red.mpg", mpegFile, true },
};

TEST(MediaPlayerFormats, EachIsAcceptedAndPlays)
{
    TempTree tree;
    for (const FormatRow& row : kFormats) {
        SCOPED_TRACE(row.name);
        // A fresh file and a fresh player for each row, so one format's state cannot carry into
        // the next.
        const QString path = row.make(tree, QString::fromLatin1(row.file));
        ASSERT_FALSE(path.isEmpty()) << "no sample; is ffmpeg installed (scripts/install-deps.sh)?";
        ShownPlayer shown;
        MediaPlayer& player = shown.player;

        // Setting the name must raise no error number.
        EXPECT_EQ(errorNumberOf([&] { player.setFileName(path); }), 0);

        EXPECT_EQ(player.FileName(), path);
        EXPECT_TRUE(waitUntil([&] { return isPlaying(player); }));
        EXPECT_EQ(player.playback()->hasVideo(), row.video);
        // Video rows must show video, the rest the sound panel.
        const VideoView::Content shows = row.video ? VideoView::Content::Video : VideoView::Content::Audio;
        EXPECT_EQ(player.display()->content(), shows);
    }
}

TEST(MediaPlayerFormats, AFileWhoseNameIsNotUtf8Plays)
{
    TempTree tree;
    // The name starts with byte 0x9A, which cannot begin a UTF-8 sequence; the "a" is written as
    // \x61 so the hex escape does not swallow the letters after it.
    const QString path = tree.fileWithRawName("\x9a\x61lat.wav", wav(3000));
    ShownPlayer shown;
    shown.player.setFileName(path);
    EXPECT_TRUE(waitUntil([&] { return isPlaying(shown.player); }));
    // The name the player reports must be the same QString it was given.
    EXPECT_EQ(shown.player.FileName(), path);
}

TEST(MediaPlayerDisplay, AVideoFrameIsDrawnWithItsShapeBetweenBlackBarsUnderTheControlsOverIt)
{
    TempTree tree;
    const QString path = mpegFile(tree, QStringLiteral("red.mpg"));
    ASSERT_FALSE(path.isEmpty()) << "no sample; is ffmpeg installed (scripts/install-deps.sh)?";
    QWidget window;
    // Leaves 8 px around the 473 x 353 player: 8 + 473 + 8 = 489 and 8 + 353 + 8 = 369.
    window.resize(489, 369);
    MediaPlayer player(&window);
    player.setGeometry(8, 8, 473, 353);
    QLabel strip(QStringLiteral("info"), &window); // laid over the player as the viewer's window does
    // The strip covers the top 17 px of the player, y 8 to 24 in the window.
    strip.setGeometry(8, 8, 473, 17);
    // Without background filling, the yellow palette would not paint the label's area.
    strip.setAutoFillBackground(true);
    QPalette palette = strip.palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    strip.setPalette(palette);
    window.show();
    // Grabs of a window not yet exposed may come back blank.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    player.setFileName(path);

    QWidget* display = player.display();
    // Polls until the centre of the display turns red, that is, until a decoded frame has been
    // drawn.
    ASSERT_TRUE(waitUntil([&] {
        const QImage frame = display->grab().toImage();
        return isRed(frame.pixel(frame.rect().center()));
    }));
    const QImage frame = display->grab().toImage();
    // A 4:3 picture in a wider area: bars left and right, picture from top to bottom.
    EXPECT_TRUE(isBlack(frame.pixel(2, frame.height() / 2)));
    EXPECT_TRUE(isBlack(frame.pixel(frame.width() - 3, frame.height() / 2)));
    // Three pixels above the bottom edge is still picture, so the frame fills the full height.
    EXPECT_TRUE(isRed(frame.pixel(frame.width() / 2, frame.height() - 3)));
    const QImage whole = window.grab().toImage();
    // Window point (240, 15) lies inside the strip: the label is drawn over the video, not hidden
    // under it.
    EXPECT_EQ(QColor(whole.pixel(240, 15)), QColor(Qt::yellow));
    // Window point (240, 40) is below the strip and inside the player, where the red frame must
    // still show.
    EXPECT_TRUE(isRed(whole.pixel(240, 40)));
}

TEST(MediaPlayerDisplay, SoundAloneShowsItsNameAndDurationOnACalmPanel)
{
    TempTree tree;
    // A non-ASCII name in a subfolder: the title must carry only the file name.
    const QString path = tree.file(QStringLiteral("Zvuky/tón.wav"), wav(2000));
    ShownPlayer shown;
    shown.player.setFileName(path);
    VideoView* display = shown.player.display();
    // The WAV lasts 2000 ms, shown as whole minutes and seconds.
    ASSERT_TRUE(waitUntil([&] { return display->detail() == QStringLiteral("0:02"); }));
    EXPECT_EQ(display->content(), VideoView::Content::Audio);
    EXPECT_EQ(display->title(), QStringLiteral("tón.wav"));
    const QImage panel = display->grab().toImage();
    // The sound panel is not the black of a video area.
    EXPECT_FALSE(isBlack(panel.pixel(4, 4)));
}

TEST(MediaPlayerDisplay, ASoundsNameWithControlAndDirectionCharactersShowsAsEveryListShowsIt)
{
    TempTree tree;
    // A line feed, a right-to-left override and a byte that is not UTF-8 (Windows-1250 "č").
    const QString name = decodeName(QByteArray("a\nb\xe2\x80\xaevaw.\xe8.wav"));
    const QString path = tree.file(QStringLiteral("Zvuky/") + name, wav(1000));
    ShownPlayer shown;
    shown.player.setFileName(path);
    VideoView* display = shown.player.display();
    // Waits for any title, since the panel is filled once the file has been looked at.
    ASSERT_TRUE(waitUntil([&] { return !display->title().isEmpty(); }));
    // displayName is the form lists use, so the player must show the same string.
    EXPECT_EQ(display->title(), displayName(name));
    // Every character is checked: no control character such as the line feed, no U+202E override
    // and no surrogate half on its own.
    for (const QChar c : display->title()) {
        EXPECT_NE(c.category(), QChar::Other_Control) << int(c.unicode());
        EXPECT_NE(c, QChar(0x202E));
        EXPECT_FALSE(c.isSurrogate()) << int(c.unicode());
    }
}

// ---------------------------------------------------------------------------------------------

struct RefusalRow {
    const char* name;
    // Builds the bad input in the tree and returns the path handed to the player.
    std::function<QString(TempTree&)> make;
    // The error number setFileName must raise.
    int expected;
};

const RefusalRow kRefusals[] = {
    { "random bytes named .avi", [](TempTree& t) { return t.file(QStringLiteral("noise.avi"), randomBytes(200000)); },
        InvalidFileFormat },
    { "random bytes named .mp3", [](TempTree& t) { return t.file(QStringLiteral("noise.mp3"), randomBytes(200000)); },
        InvalidFileFormat },
    { "text named .mp3", [](TempTree& t) { return t.file(QStringLiteral("song.mp3"), "audio"); }, InvalidFileFormat },
    { "a WAV that is only a header", [](TempTree& t) { return t.file(QStringLiteral("header.wav"), wav(0)); },
        InvalidFileFormat },
    { "an empty file", [](TempTree& t) { return t.file(QStringLiteral("empty.wav")); }, InvalidFileFormat },
    { "MIDI with a broken header",
        [](TempTree& t) { return t.file(QStringLiteral("broken.mid"), smfHeader(0, 2, 240) + midiTrack(2)); },
        InvalidFileFormat },
    { "MIDI of 65535 tracks, one of length FFFFFFFF",
        [](TempTree& t) {
            // 65535 tracks declared but one chunk claiming 0xffffffff bytes with 4 behind it:
            // declared sizes must not be trusted.
            return t.file(
                QStringLiteral("tracks.mid"), smfHeader(1, 65535, 96) + chunkClaiming("MTrk", 0xffffffff, kEnd));
        },
        InvalidFileFormat },
    { "MIDI whose track of length FFFFFFFF never ends",
        [](TempTree& t) {
            // One track claiming 0xffffffff bytes that holds only a note on and never reaches an
            // end of track.
            return t.file(
                QStringLiteral("endless.mid"), smfHeader(0, 1, 96) + chunkClaiming("MTrk", 0xffffffff, kNote));
        },
        InvalidFileFormat },
    { "a concatenation list naming a sound beside it",
        [](TempTree& t) {
            // A real sound sits beside the list, so the list would play if its file line were
            // followed.
            t.file(QStringLiteral("beside.wav"), wav(1000));
            // "ffconcat version 1.0" heads an ffmpeg concatenation script.
            return t.file(QStringLiteral("list.wav"), "ffconcat version 1.0\nfile beside.wav\n");
        },
        InvalidFileFormat },
    { "a missing file", [](TempTree& t) { return t.folder(QStringLiteral("Zvuky")) + QStringLiteral("/none.wav"); },
        FileNotFound },
    { "a file in a missing folder", [](TempTree& t) { return t.path() + QStringLiteral("/Nothing/none.wav"); },
        PathNotFound },
    { "a folder", [](TempTree& t) { return t.folder(QStringLiteral("folder.wav")); }, PathFileAccessError },
    { "a FIFO (must not wait for a writer)",
        [](TempTree& t) {
            // Opening a FIFO for reading blocks until a writer opens it, and none ever does here.
            QString path = t.path() + QStringLiteral("/pipe.wav");
            ::mkfifo(encodeName(path).constData(), 0600);
            return path;
        },
        PathFileAccessError },
};

TEST(MediaPlayerRefusals, ThrowTheirNumberAtOnceAndTheFileBeforePlaysOn)
{
    TempTree tree;
    // Thirty seconds, long enough to keep playing through every row of the table.
    const QString playing = tree.file(QStringLiteral("long.wav"), wav(30000));
    ShownPlayer shown;
    MediaPlayer& player = shown.player;
    player.setFileName(playing);
    ASSERT_TRUE(waitUntil([&] { return isPlaying(player); }));
    for (const RefusalRow& row : kRefusals) {
        SCOPED_TRACE(row.name);
        const QString path = row.make(tree);

        // Each refusal must come out of setFileName at once as its number.
        EXPECT_EQ(errorNumberOf([&] { player.setFileName(path); }), row.expected);

        // The refused name must not replace the playing file, and playback must not stop.
        EXPECT_EQ(player.FileName(), playing);
        EXPECT_EQ(player.playback()->playbackState(), QMediaPlayer::PlayingState);
    }
}

TEST(MediaPlayerRefusals, AnUnreadableFileIs70)
{
    TempTree tree;
    const QString path = tree.file(QStringLiteral("secret.wav"), wav(500));
    // Mode 0 takes away every permission, the owner's included.
    ASSERT_EQ(::chmod(encodeName(path).constData(), 0), 0);
    // access() tells whether this process can still read it, as a process run as root can.
    if (::access(encodeName(path).constData(), R_OK) == 0)
        GTEST_SKIP() << "this process reads files whatever their permissions (root), so no refusal to test";
    MediaPlayer player(nullptr);
    EXPECT_EQ(errorNumberOf([&] { player.setFileName(path); }), PermissionDenied);
    // Nothing was set before, so the name stays empty after the refusal.
    EXPECT_TRUE(player.FileName().isEmpty());
}

/** A WAV of half a second with a LIST chunk before its sound: INFO tags of the sizes given, each holding size bytes. */
QByteArray wavWithInfo(quint32 listSize, quint32 tagSize, const QByteArray& tagBytes)
{
    // The LIST chunk holds form type INFO and one ICMT tag; both sizes are written as given, so
    // they can claim more than follows.
    QByteArray list("LIST");
    appendLittleEndian(list, listSize, 4);
    list.append("INFOICMT");
    appendLittleEndian(list, tagSize, 4);
    list.append(tagBytes);
    QByteArray bytes = wav(500);
    // 12 bytes of RIFF id, size and "WAVE", then the 8-byte fmt header and its 16-byte body: the
    // LIST goes just before the data chunk.
    constexpr int kAfterFormat = 12 + 8 + 16; // RIFF header, fmt chunk
    return bytes.insert(kAfterFormat, list);
}

TEST(MediaCheck, TakesTheMemoryAFileCanNeedNotWhatItsHeaderDeclares)
{
    TempTree tree;
    const QByteArray comment("a comment\0", 10);
    // A list size of 22 fits exactly: "INFO" (4), the ICMT id and size (8), and the 10-byte
    // comment.
    const QString plain = tree.file(QStringLiteral("comment.wav"), wavWithInfo(4 + 8 + 10, 10, comment));
    // The list claims 4 GB and its tag 1.6 GB; the file holds 22 KB.
    const QString bomb = tree.file(QStringLiteral("bomb.wav"), wavWithInfo(0xffffffe8, 0x60000000, comment));

    // The same file opened and probed: a sound whose sizes are honest must be found.
    OpenFile plainFile(plain);
    EXPECT_TRUE(probeMedia(plainFile, plain).hasAudio);
    OpenFile bombFile(bomb);
    // Peak memory growth while the declared 4 GB list is probed; it must stay below 64 MB.
    const qint64 growth = fixtures::peakMemoryGrowth(
        [&] { EXPECT_EQ(errorNumberOf([&] { probeMedia(bombFile, bomb); }), InvalidFileFormat); });
    EXPECT_LT(growth, qint64 { 64 } << 20);

    // The library's own limit is back for the playback engine's decoders.
    void* frame = libAv().malloc(size_t { 256 } << 20);
    // A 256 MB allocation through the library must succeed once the probe is over.
    EXPECT_NE(frame, nullptr);
    libAv().free(frame);
}

TEST(MediaPlayerRefusals, AFailureWhilePlayingIsAMessageInTheDisplayNotADialog)
{
    TempTree tree;
    // A file the probe accepts but the playback engine cannot decode.
    const QString path = realAudio144File(tree, QStringLiteral("speech.ra"));
    ASSERT_FALSE(path.isEmpty()) << "no sample; is ffmpeg installed (scripts/install-deps.sh)?";
    // Records any message box shown while it lives; boxes.calls must stay empty.
    fixtures::RecordingMsgBox boxes;
    ShownPlayer shown;

    // setFileName raises nothing here; the failure comes later, from the engine.
    EXPECT_EQ(errorNumberOf([&] { shown.player.setFileName(path); }), 0);

    const VideoView* display = shown.player.display();
    // The display switches to a message once the engine gives up.
    ASSERT_TRUE(waitUntil([&] { return display->content() == VideoView::Content::Message; }));
    EXPECT_TRUE(display->detail().startsWith(QStringLiteral("This file cannot be played.")));
    EXPECT_TRUE(boxes.calls.empty());
    // With nothing to play, the play button is disabled.
    EXPECT_FALSE(shown.player.findChild<QToolButton*>(QStringLiteral("play"))->isEnabled());
}

// ---------------------------------------------------------------------------------------------

sockaddr_in loopback(quint16 port)
{
    // Port 0 lets the kernel choose a free port at bind time.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Reads back the port the kernel gave a socket bound to port 0, converted from network order.
quint16 boundPort(int fd)
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

/** A TCP listener on the loopback that never answers; a connection made to it waits in its queue. */
class TcpListener {
public:
    // Bound to the loopback with a queue of 16 and never accepts, so a connection attempt stays
    // queued.
    TcpListener()
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const sockaddr_in address = loopback(0);
        (void)::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 16);
    }
    // Closing the socket also drops any connection still waiting in its queue.
    ~TcpListener() { ::close(m_fd); }
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    quint16 port() const { return boundPort(m_fd); }
    // A listening socket polls readable once a connection waits to be accepted; the zero timeout
    // makes this a check, not a wait. Since nothing accepts, a connection made once keeps it
    // readable.
    bool wasReached() const
    {
        pollfd waiting { m_fd, POLLIN, 0 };
        return ::poll(&waiting, 1, 0) > 0;
    }

private:
    // The listening socket, owned here and closed by the destructor.
    int m_fd;
};

/** True when a UDP socket of this machine is bound to port, on any address. */
bool isUdpPortBound(quint16 port)
{
    // /proc/net/udp lists the local address as hex IP, a colon and the port as four uppercase hex
    // digits, so port 5004 becomes ":138C "; the trailing space keeps ":138C" from matching a
    // longer field.
    const std::string local = QStringLiteral(":%1 ").arg(port, 4, 16, QLatin1Char('0')).toUpper().toStdString();
    // IPv4 and IPv6 sockets are listed in separate tables, and a binding in either counts.
    for (const char* table : { "/proc/net/udp", "/proc/net/udp6" }) {
        std::ifstream lines(table);
        std::string line;
        while (std::getline(lines, line)) {
            // "  sl  local_address rem_address ...": the local address is the second field.
            const std::size_t start = line.find(':') + 2;
            const std::size_t end = line.find(' ', start);
            // The field is taken with its trailing space so it can end with ":PORT ", for IPv4 and
            // IPv6 addresses alike.
            if (line.substr(start, end - start + 1).ends_with(local))
                return true;
        }
    }
    return false;
}

/** A free UDP port, watched on a thread of its own for anything binding it while the watch lives. */
class UdpPortWatch {
public:
    // The port is chosen before the thread starts, and the thread scans the tables every 5 ms
    // until the watch is destroyed.
    UdpPortWatch()
        : m_port(freePort())
        , m_thread([this] {
            // m_stop and m_bound are atomics because this loop runs on its own thread while the
            // test reads and sets them.
            while (!m_stop) {
                if (isUdpPortBound(m_port))
                    m_bound = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    ~UdpPortWatch()
    {
        // The flag stops the loop and join waits for it, before the members the thread reads go
        // away.
        m_stop = true;
        m_thread.join();
    }
    UdpPortWatch(const UdpPortWatch&) = delete;
    UdpPortWatch& operator=(const UdpPortWatch&) = delete;

    quint16 port() const { return m_port; }
    bool wasBound() const { return m_bound; }

private:
    // Binds a UDP socket on the loopback to port 0, reads the port given and closes it, leaving a
    // port nothing holds; anything that binds it later is caught by the watch.
    static quint16 freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(0);
        (void)::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        const quint16 port = boundPort(fd);
        ::close(fd);
        return port;
    }

    quint16 m_port;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_bound = false;
    // Declared last, so m_port and both flags are initialised before the thread that reads them
    // starts.
    std::thread m_thread;
};

/** The places a file may send the player: a TCP listener, and a UDP port nothing should bind. */
struct RemoteEnds {
    // Either a TCP connection waits in the listener's queue or something bound the watched UDP
    // port.
    bool wereReached() const { return tcp.wasReached() || udp.wasBound(); }
    TcpListener tcp;
    UdpPortWatch udp;
};

struct RemoteRow {
    const char* name;
    const char* file;
    // Builds the file's text around the ports of the ends, so anything the file names points back
    // at this test.
    std::function<QByteArray(const RemoteEnds&)> content;
};

const RemoteRow kRemotes[] = {
    { "a DASH manifest saved as .mpg", "manifest.mpg",
        [](const RemoteEnds& ends) {
            // A DASH manifest whose single representation lives at the TCP listener.
            return QStringLiteral("<?xml version=\"1.0\"?>\n"
                                  "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
                                  "mediaPresentationDuration=\"PT10S\" minBufferTime=\"PT1S\" "
                                  "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">\n"
                                  " <Period><AdaptationSet mimeType=\"audio/mp4\">\n"
                                  "  <Representation id=\"a\" bandwidth=\"64000\" codecs=\"mp4a.40.2\">\n"
                                  "   <BaseURL>http://127.0.0.1:%1/audio.mp4</BaseURL>\n"
                                  "  </Representation>\n"
                                  " </AdaptationSet></Period>\n"
                                  "</MPD>\n")
                .arg(ends.tcp.port())
                .toLatin1();
        } },
    { "an HLS playlist saved as .mp3", "playlist.mp3",
        [](const RemoteEnds& ends) {
            // An HLS playlist whose one segment lives at the TCP listener.
            return QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n"
                                  "http://127.0.0.1:%1/segment.ts\n#EXT-X-ENDLIST\n")
                .arg(ends.tcp.port())
                .toLatin1();
        } },
    { "an SDP description saved as .wav", "session.wav",
        [](const RemoteEnds& ends) {
            // An SDP session whose audio arrives by RTP on the watched UDP port; receiving it
            // would mean binding that port.
            return QStringLiteral("v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=session\r\nc=IN IP4 127.0.0.1\r\n"
                                  "t=0 0\r\nm=audio %1 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n")
                .arg(ends.udp.port())
                .toLatin1();
        } },
};

TEST(MediaPlayerRefusals, AFileThatNamesAddressesIsRefusedAtOnceAndNothingIsReached)
{
    for (const RemoteRow& row : kRemotes) {
        SCOPED_TRACE(row.name);
        // New ends and a new tree for each row, so a connection made for one row cannot count for
        // another.
        TempTree tree;
        RemoteEnds ends;
        const QString path = tree.file(QString::fromLatin1(row.file), row.content(ends));
        MediaPlayer player(nullptr);
        QElapsedTimer timer;
        timer.start();

        // Each such file must be refused as an invalid format.
        EXPECT_EQ(errorNumberOf([&] { player.setFileName(path); }), InvalidFileFormat);

        // Under 2.5 s: a refusal that waited on a connection attempt would take longer.
        EXPECT_LT(timer.elapsed(), 2500) << "the check waited on the network";
        EXPECT_FALSE(ends.wereReached());
    }
}

TEST(MediaPlayerEngine, GivenSuchAFileDirectlyItFailsAndReachesNothing)
{
    // The check above keeps these files from the engine; the engine keeps to the file on its own as well.
    for (const RemoteRow& row : kRemotes) {
        SCOPED_TRACE(row.name);
        TempTree tree;
        RemoteEnds ends;
        // The file is handed straight to the engine, past the player's own check.
        QFile file(tree.file(QString::fromLatin1(row.file), row.content(ends)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ShownPlayer shown;
        QMediaPlayer& engine = *shown.player.playback();

        // The URL carries the file name, and with it the extension, alongside the device.
        engine.setSourceDevice(&file, QUrl::fromLocalFile(file.fileName()));
        engine.play();

        // Either an error or invalid media ends the wait; both mean the engine gave up.
        EXPECT_TRUE(waitUntil([&] {
            return engine.error() != QMediaPlayer::NoError || engine.mediaStatus() == QMediaPlayer::InvalidMedia;
        }));
        EXPECT_FALSE(ends.wereReached());
        // Clears the source so the engine no longer reads the QFile as this round's objects are
        // destroyed.
        engine.setSource(QUrl());
    }
}

// ---------------------------------------------------------------------------------------------

TEST(MediaPlayerFiles, ANewNameReplacesThePlayingFile)
{
    TempTree tree;
    ShownPlayer shown;
    MediaPlayer& player = shown.player;
    player.setFileName(tree.file(QStringLiteral("long.wav"), wav(30000)));
    // Over 20 s of duration shows the long WAV is the file loaded.
    ASSERT_TRUE(waitUntil([&] { return player.playback()->duration() > 20000 && isPlaying(player); }));

    const QString song = tree.file(QStringLiteral("song.mid"), midi(4));
    // A new name while the old file plays.
    player.setFileName(song);

    EXPECT_EQ(player.FileName(), song);
    // midi(4) is four half-second notes, 2000 ms.
    EXPECT_TRUE(waitUntil([&] { return player.playback()->duration() == 2000 && isPlaying(player); }));
    EXPECT_EQ(player.display()->title(), QStringLiteral("song.mid"));
}

TEST(MediaPlayerFiles, APlayingAiffCanBeSeekedStoppedAndReplaced)
{
    // Each of these seeks the AIFF while the engine's reader waits for data.
    TempTree tree;
    ShownPlayer shown;
    MediaPlayer& player = shown.player;
    player.setFileName(tree.file(QStringLiteral("long.aiff"), aiff(30000)));
    // Seeks start once the engine is reading, 300 ms in.
    ASSERT_TRUE(waitUntil([&] { return player.playback()->position() > 300; }));

    player.playback()->setPosition(10000);
    EXPECT_TRUE(waitUntil([&] { return player.playback()->position() > 10000; }));
    player.playback()->stop();
    // Checked without waiting: stop must return to 0 at once.
    EXPECT_EQ(player.playback()->position(), 0);
    player.playback()->play();
    ASSERT_TRUE(waitUntil([&] { return player.playback()->position() > 300; }));
    const QString next = tree.file(QStringLiteral("next.wav"), wav(3000));
    player.setFileName(next);

    EXPECT_EQ(player.FileName(), next);
    EXPECT_TRUE(waitUntil([&] { return player.playback()->duration() == 3000 && isPlaying(player); }));
}

TEST(MediaPlayerFiles, TheSameNameAgainStartsTheFileAfresh)
{
    TempTree tree;
    ShownPlayer shown;
    MediaPlayer& player = shown.player;
    const QString path = tree.file(QStringLiteral("long.wav"), wav(30000));
    player.setFileName(path);
    // Well into the file, past 1.5 s.
    ASSERT_TRUE(waitUntil([&] { return player.playback()->position() > 1500; }));

    // The same path again, while it plays.
    player.setFileName(path);

    // Back under 1.5 s and playing, so the file started over.
    EXPECT_TRUE(waitUntil([&] { return player.playback()->position() < 1500 && isPlaying(player); }));
}

TEST(MediaPlayerFiles, OfNamesSetInQuickSuccessionOnlyTheLastReachesTheEngineAndPlays)
{
    // Each file the engine is given makes it stop the one before, which holds the caller up to a second.
    TempTree tree;
    ShownPlayer shown;
    MediaPlayer& player = shown.player;
    player.setFileName(tree.file(QStringLiteral("long.wav"), wav(30000)));
    ASSERT_TRUE(waitUntil([&] { return isPlaying(player); }));
    // Four files of different formats, set in turn three times below.
    const QStringList files { tree.file(QStringLiteral("tone.wav"), wav(3000)),
        tree.file(QStringLiteral("song.mid"), midi(4)), tree.file(QStringLiteral("tone.aiff"), aiff(3000)),
        mp3File(tree, QStringLiteral("tone.mp3")) };
    // Counts each time the engine gets a new source.
    QSignalSpy sources(player.playback(), &QMediaPlayer::sourceChanged);

    // Twelve names in a row, with no event processing between them.
    for (int round = 0; round < 3; ++round) {
        for (const QString& file : files)
            player.setFileName(file);
    }

    // None of them reached the engine while the calls were being made.
    EXPECT_EQ(sources.count(), 0);
    // The player names the last file at once.
    EXPECT_EQ(player.FileName(), files.last());
    // The sound before has already stopped, though the new one has not started.
    EXPECT_NE(player.playback()->playbackState(), QMediaPlayer::PlayingState); // the sound before stopped
    EXPECT_TRUE(waitUntil([&] { return isPlaying(player); }));
    // Exactly one source reached the engine: the last.
    EXPECT_EQ(sources.count(), 1);
    // And it is the MP3, the last name set.
    EXPECT_EQ(player.display()->title(), QStringLiteral("tone.mp3"));
}

TEST(MediaPlayerFiles, TheEngineIsMadeForTheFirstFilePlayedWithTheVolumeSetBefore)
{
    TempTree tree;
    ShownPlayer shown;
    MediaPlayer& player = shown.player;
    // The engine is made lazily; its presence shows as a QMediaPlayer among the player's children.
    const auto engineMade = [&] { return player.findChild<QMediaPlayer*>() != nullptr; };
    EXPECT_FALSE(engineMade());
    EXPECT_EQ(player.findChild<QVideoSink*>(), nullptr);
    // The volume is set while no engine exists yet.
    player.findChild<QSlider*>(QStringLiteral("volume"))->setValue(0);
    // A refused file does not make the engine.
    EXPECT_EQ(errorNumberOf([&] { player.setFileName(tree.file(QStringLiteral("not.wav"), "plain text")); }),
        InvalidFileFormat);
    // Nor does an empty name.
    player.setFileName(QString());
    EXPECT_FALSE(engineMade());

    player.setFileName(tree.file(QStringLiteral("tone.wav"), wav(3000)));

    ASSERT_TRUE(waitUntil(engineMade));
    EXPECT_TRUE(waitUntil([&] { return isPlaying(player); }));
    EXPECT_NE(player.findChild<QVideoSink*>(), nullptr);
    // The volume set earlier is carried into the engine's output.
    EXPECT_FLOAT_EQ(player.playback()->audioOutput()->volume(), 0.0F);
}

TEST(MediaPlayerFiles, AnEmptyNameStopsAndEmptiesThePlayer)
{
    TempTree tree;
    ShownPlayer shown;
    MediaPlayer& player = shown.player;
    player.setFileName(tree.file(QStringLiteral("tone.wav"), wav(3000)));
    ASSERT_TRUE(waitUntil([&] { return isPlaying(player); }));

    // An empty name after a playing file.
    player.setFileName(QString());

    EXPECT_TRUE(player.FileName().isEmpty());
    EXPECT_EQ(player.playback()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_EQ(player.display()->content(), VideoView::Content::Nothing);
    // Nothing to play, so the play button is disabled.
    EXPECT_FALSE(player.findChild<QToolButton*>(QStringLiteral("play"))->isEnabled());
}

TEST(MediaPlayerFiles, PlaybackGoesOnWhileThePlayerIsHidden)
{
    TempTree tree;
    ShownPlayer shown;
    MediaPlayer& player = shown.player;
    player.setFileName(tree.file(QStringLiteral("long.wav"), wav(30000)));
    ASSERT_TRUE(waitUntil([&] { return isPlaying(player); }));

    // Hidden, not destroyed: the engine keeps its state.
    player.hide();
    const qint64 hiddenAt = player.playback()->position();

    // At least half a second more must play after hiding.
    EXPECT_TRUE(waitUntil([&] { return player.playback()->position() > hiddenAt + 500; }));
    EXPECT_EQ(player.playback()->playbackState(), QMediaPlayer::PlayingState);
}

// ---------------------------------------------------------------------------------------------

class Transport : public ::testing::Test {
protected:
    // Every Transport test starts with the 3 s tone already playing.
    void SetUp() override
    {
        player().setFileName(tree.file(QStringLiteral("tone.wav"), wav(3000)));
        ASSERT_TRUE(waitUntil([&] { return isPlaying(player()); }));
    }

    MediaPlayer& player() { return shown.player; }
    QMediaPlayer& engine() { return *shown.player.playback(); }
    template <class Widget> Widget& part(const char* name)
    {
        // Parts are found by object name, such as "play", "stop", "time", "position" and "volume".
        auto* widget = shown.player.findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    // Declared before the player, so the player is destroyed first and the files it plays outlive
    // it.
    TempTree tree;
    ShownPlayer shown;
};

TEST_F(Transport, PlayPausesAndResumesAndStopGoesBackToTheStart)
{
    auto& play = part<QToolButton>("play");
    // While playing, the button offers to pause.
    EXPECT_EQ(play.toolTip(), QStringLiteral("Pause"));

    play.click();
    EXPECT_TRUE(waitUntil([&] { return engine().playbackState() == QMediaPlayer::PausedState; }));
    // Paused, it offers to play.
    EXPECT_EQ(play.toolTip(), QStringLiteral("Play"));

    play.click();
    EXPECT_TRUE(waitUntil([&] { return engine().playbackState() == QMediaPlayer::PlayingState; }));

    part<QToolButton>("stop").click();
    EXPECT_TRUE(waitUntil([&] { return engine().playbackState() == QMediaPlayer::StoppedState; }));
    EXPECT_EQ(engine().position(), 0);
    // After stop the elapsed time is 0:00 against the 3 s total.
    EXPECT_EQ(part<QLabel>("time").text(), QStringLiteral("0:00 / 0:03"));
}

TEST_F(Transport, TheTimeShowsElapsedAndTotal)
{
    // Shows whole seconds of elapsed and total, waiting until one second has gone.
    EXPECT_TRUE(waitUntil([&] { return part<QLabel>("time").text() == QStringLiteral("0:01 / 0:03"); }));
    // The position slider counts milliseconds up to the duration.
    EXPECT_EQ(part<QSlider>("position").maximum(), engine().duration());
}

TEST_F(Transport, APageStepOnThePositionSeeks)
{
    auto& position = part<QSlider>("position");
    engine().pause();
    ASSERT_TRUE(waitUntil([&] { return engine().playbackState() == QMediaPlayer::PausedState; }));
    ASSERT_TRUE(position.isEnabled());
    // From the start, so that a slow machine that played on past half the tone still has room to seek.
    engine().setPosition(0);
    ASSERT_TRUE(waitUntil([&] { return engine().position() < 100 && position.value() < 100; }));
    // One page is 1500 ms.
    position.setPageStep(1500);
    const qint64 before = engine().position();

    position.triggerAction(QAbstractSlider::SliderPageStepAdd);

    // 1400 ms leaves 100 ms for where the seek lands.
    EXPECT_TRUE(waitUntil([&] { return engine().position() >= before + 1400; }));
}

TEST_F(Transport, TheVolumeSliderSetsTheOutput)
{
    auto& volume = part<QSlider>("volume");
    volume.setValue(0);
    // Slider 0 gives silence and slider 100 full volume, 1.0.
    EXPECT_FLOAT_EQ(engine().audioOutput()->volume(), 0.0F);
    volume.setValue(100);
    EXPECT_FLOAT_EQ(engine().audioOutput()->volume(), 1.0F);
}

// ---------------------------------------------------------------------------------------------

TEST(MediaPlayerFullScreen, TheDisplayCoversTheScreenAndReturnsToItsPlace)
{
    ShownPlayer shown;
    MediaPlayer& player = shown.player;
    QWidget* display = player.display();
    // The display's place in the panel, to compare with after leaving full screen.
    const QRect inPanel = display->geometry();

    player.setFullScreenMode(true);

    EXPECT_TRUE(player.FullScreenMode());
    EXPECT_TRUE(display->isWindow());
    EXPECT_TRUE(display->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(display->isVisible());
    // A frameless window of the primary screen's exact size.
    EXPECT_EQ(display->geometry(), QGuiApplication::primaryScreen()->geometry());

    player.setFullScreenMode(false);

    EXPECT_FALSE(player.FullScreenMode());
    EXPECT_FALSE(display->isWindow());
    // Back inside the player, visible, at the same geometry as before.
    EXPECT_EQ(display->parentWidget(), &player);
    EXPECT_TRUE(display->isVisible());
    EXPECT_EQ(display->geometry(), inPanel);
}

struct WayOutRow {
    const char* name;
    std::function<void(QWidget*)> act;
    // Whether the way out is also tried while the display sits in the panel, where it must do
    // nothing.
    bool possibleInThePanel; ///< a control in a window cannot be closed on its own
};

// Esc and a double-click can reach the display in either mode; closing applies only to a window.
const WayOutRow kWaysOut[] = {
    { "Esc", [](QWidget* display) { QTest::keyClick(display, Qt::Key_Escape); }, true },
    { "a double-click", [](QWidget* display) { QTest::mouseDClick(display, Qt::LeftButton); }, true },
    { "closing the window", [](QWidget* display) { display->close(); }, false },
};

TEST(MediaPlayerFullScreen, EscADoubleClickOrClosingLeavesItAndSaysSoButDoesNothingInThePanel)
{
    for (const WayOutRow& row : kWaysOut) {
        SCOPED_TRACE(row.name);
        ShownPlayer shown;
        MediaPlayer& player = shown.player;
        int left = 0;
        // Counts how often the player reports that full screen was left.
        player.onFullScreenLeft = [&] { ++left; };
        if (row.possibleInThePanel) {
            // In the panel these must not change the mode, and the display stays the player's
            // child.
            row.act(player.display());
            EXPECT_FALSE(player.FullScreenMode());
            EXPECT_EQ(player.display()->parentWidget(), &player);
        }
        player.setFullScreenMode(true);
        player.setFullScreenMode(false); // turned off by code: no event
        EXPECT_EQ(left, 0);

        player.setFullScreenMode(true);
        row.act(player.display());

        // Leaving by the user's action reports it exactly once.
        EXPECT_EQ(left, 1);
        EXPECT_FALSE(player.FullScreenMode());
        EXPECT_EQ(player.display()->parentWidget(), &player);
        EXPECT_TRUE(player.display()->isVisible());
    }
}

TEST(MediaPlayerFullScreen, APlayerDestroyedInFullScreenTakesItsWindowAlong)
{
    // A QPointer turns null when the widget it watches is deleted.
    QPointer<QWidget> display;
    {
        ShownPlayer shown;
        shown.player.setFullScreenMode(true);
        // In full screen the display is a window of its own, not a child in the panel.
        display = shown.player.display();
    }
    // Destroying the player also destroyed that window.
    EXPECT_TRUE(display.isNull());
}

// ---------------------------------------------------------------------------------------------

struct MidiRow {
    const char* name;
    QByteArray file;
    bool valid;
};

// Rewrites only bytes 4 to 7, the MThd length, and leaves the body alone: "a longer header"
// appends "xy" and declares 8, the 6 usual bytes plus 2.
QByteArray withLength(QByteArray smf, quint32 headerLength)
{
    QByteArray length;
    appendBigEndian(length, headerLength, 4);
    return smf.replace(4, 4, length);
}

// Each row sets whether the file must be valid; the valid ones cover the cases a reader must
// accept and the rest break a single rule. SMPTE division 0xE728 has high byte -25 frames a second
// and 40 ticks a frame, while 0xE928 is -23, not a frame rate. The delta FF FF FF 7F is the
// largest four-byte quantity; 81 81 81 81 01 needs five bytes. The tempo 07 A1 20 is 500000
// microseconds a quarter note. Running status carries over a meta event but not over system
// exclusive.
const MidiRow kMidiRows[] = {
    { "format 0, one track", midi(1), true },
    { "format 1, two tracks", smfHeader(1, 2, 96) + midiTrack(1) + midiTrack(1), true },
    { "format 2, two songs", smfHeader(2, 2, 96) + midiTrack(1) + midiTrack(2), true },
    { "SMPTE division, 25 frames of 40 ticks", smfHeader(0, 1, 0xe728) + midiTrack(1), true },
    { "an unknown chunk before the track", smfHeader(0, 1, 96) + smfChunk("XFIH", "abc") + midiTrack(1), true },
    { "an unknown chunk after the track", midi(1) + smfChunk("XFIH", "abc"), true },
    { "a longer header", withLength(smfHeader(0, 1, 96) + "xy", 8) + midiTrack(1), true },
    { "running status", song(kNote + bytes("\x10\x3e\x64\x10\x3c\x00", 6) + kEnd), true },
    { "running status across a meta event", song(kNote + bytes("\x00\xff\x01\x02hi\x00\x3c\x00", 9) + kEnd), true },
    { "system exclusive, sent whole and in packets", song(bytes("\x00\xf0\x03\x7e\x7f\xf7\x00\xf7\x01\xf7", 10) + kEnd),
        true },
    { "four-byte delta time", song(bytes("\xff\xff\xff\x7f\xc0\x05", 6) + kEnd), true },
    { "a tempo", song(bytes("\x00\xff\x51\x03\x07\xa1\x20", 7) + kEnd), true },
    { "inside RMID", rmid(riffChunk("data", midi(1))), true },
    { "inside RMID after a LIST chunk", rmid(riffChunk("LIST", "INFOabcd") + riffChunk("data", midi(1))), true },

    { "65535 tracks declared, one of length FFFFFFFF",
        smfHeader(1, 65535, 96) + chunkClaiming("MTrk", 0xffffffff, kEnd), false },
    { "a track of length FFFFFFFF without its end", smfHeader(0, 1, 96) + chunkClaiming("MTrk", 0xffffffff, kNote),
        false },
    { "a track longer than the file", smfHeader(0, 1, 96) + chunkClaiming("MTrk", 9, kEnd), false },
    { "an unknown chunk longer than the file", midi(1) + chunkClaiming("XFIH", 100, "abc"), false },
    { "fewer tracks than declared", smfHeader(1, 3, 96) + midiTrack(1) + midiTrack(1), false },
    { "more tracks than declared", smfHeader(1, 1, 96) + midiTrack(1) + midiTrack(1), false },
    { "a track without an end", song(kNote), false },
    { "an empty track", song(QByteArray()), false },
    { "events after the end of the track", song(kEnd + kNote), false },
    { "the end of track with a length", song(bytes("\x00\xff\x2f\x01\x00", 5)), false },
    { "a note cut by the chunk's end", song(kEnd + bytes("\x00\x90\x3c", 3)), false },
    { "a delta time at the chunk's end", song(kEnd + bytes("\x00", 1)), false },
    { "a delta time of five bytes", song(bytes("\x81\x81\x81\x81\x01\xc0\x05", 7) + kEnd), false },
    { "running status before any message", song(bytes("\x00\x3c\x64", 3) + kEnd), false },
    { "running status after system exclusive", song(kNote + bytes("\x00\xf0\x01\xf7\x00\x3c\x00", 7) + kEnd), false },
    { "system exclusive longer than its track", song(bytes("\x00\xf0\x7f\xf7", 4) + kEnd), false },
    { "a meta event longer than its track", song(bytes("\x00\xff\x01\x7f", 4) + kEnd), false },
    { "a tempo of two bytes", song(bytes("\x00\xff\x51\x02\x07\xa1", 6) + kEnd), false },
    { "a status byte inside a note", song(bytes("\x00\x90\x3c\x94", 4) + kEnd), false },
    { "a system common message", song(bytes("\x00\xf2\x00\x00", 4) + kEnd), false },
    { "a real-time message", song(bytes("\x00\xf8", 2) + kEnd), false },
    { "bytes after the last chunk", midi(1) + QByteArray(2, '\0'), false },
    { "a second header", midi(1) + smfHeader(0, 1, 96), false },
    { "format 0 with two tracks", smfHeader(0, 2, 96) + midiTrack(1) + midiTrack(1), false },
    { "format 3", smfHeader(3, 1, 96) + midiTrack(1), false },
    { "no tracks", smfHeader(1, 0, 96), false },
    { "zero division", smfHeader(0, 1, 0) + midiTrack(1), false },
    { "SMPTE division at 23 frames", smfHeader(0, 1, 0xe928) + midiTrack(1), false },
    { "a header length below 6", withLength(midi(1), 4), false },
    { "a header length past the end", withLength(smfHeader(0, 1, 96), 7), false },
    { "a header and no track", smfHeader(0, 1, 96), false },
    { "cut inside the header", midi(1).left(10), false },
    { "cut inside the track", midi(2).chopped(3), false },
    { "RMID without a data chunk", rmid(riffChunk("LIST", "INFOabc")), false },
    { "RMID whose data is no MIDI", rmid(riffChunk("data", "MThdnonsense")), false },
    { "RMID with an odd chunk before the data", rmid(riffChunk("LIST", "INFOabc") + riffChunk("data", midi(1))),
        false },
    { "RMID claiming more than the file",
        [] {
            // One data chunk holding a whole MIDI file.
            QByteArray file = rmid(riffChunk("data", midi(1)));
            // The RIFF size becomes 255 when read little-endian, as RIFF sizes are, more than the
            // file holds.
            return file.replace(4, 4, QByteArray("\xff\x00\x00\x00", 4));
        }(),
        false },
};

TEST(MidiFile, ValidOnlyWhenWholeAsThePlayerWalksIt)
{
    for (const MidiRow& row : kMidiRows) {
        SCOPED_TRACE(row.name);
        // Every row starts like MIDI, so isValidMidi alone decides.
        EXPECT_TRUE(startsLikeMidi(row.file));
        EXPECT_EQ(isValidMidi(row.file), row.valid);
    }
    // A WAV does not start like MIDI.
    EXPECT_FALSE(startsLikeMidi(wav(10)));
}

struct PlayTimeRow {
    // Milliseconds given, and below the text expected for them.
    qint64 milliseconds;
    const char* shown;
};

// Seconds are truncated: 999 ms is 0:00 and 61500 is 1:01. Minutes do not roll over into hours, so
// 3723000 is 62:03, and a negative time shows as 0:00.
const PlayTimeRow kPlayTimes[] = {
    { 0, "0:00" },
    { 999, "0:00" },
    { 1000, "0:01" },
    { 61500, "1:01" },
    { 600000, "10:00" },
    { 3723000, "62:03" },
    { -5, "0:00" },
};

TEST(PlayTime, MinutesAndTwoDigitSeconds)
{
    for (const PlayTimeRow& row : kPlayTimes) {
        SCOPED_TRACE(row.milliseconds);
        EXPECT_EQ(formatPlayTime(row.milliseconds), QString::fromLatin1(row.shown));
    }
}

TEST(PlayTime, ElapsedNeverPassesAKnownTotal)
{
    // 9960 ms is shown as 0:09, truncated like any time.
    EXPECT_EQ(formatPlayTimes(3000, 9960), QStringLiteral("0:03 / 0:09"));
    // An elapsed 10000 past the 9960 total is shown as the total.
    EXPECT_EQ(formatPlayTimes(10000, 9960), QStringLiteral("0:09 / 0:09"));
    // Before the duration is known, the elapsed time shows as it is.
    EXPECT_EQ(formatPlayTimes(4200, 0), QStringLiteral("0:04 / 0:00"));
}

} // namespace
