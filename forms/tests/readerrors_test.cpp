// SPDX-License-Identifier: MIT
// Read errors of the file layer, made on purpose: at a load they are the
// load's runtime error, whatever reads the file (text, RTF, pictures, the
// media check); after a text's load (scrolling, the row index, the second
// thread's RTF read, a copy) the control keeps what it showed and raises
// ReadError once per file shown. Nothing read in part is shown as whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>

#include "components/richtextbox.h"
#include "errornumber.h"
#include "files/posixfiles.h"
#include "media/mediaprobe.h"
#include "pictures/loadpicture.h"
#include "runtime/fonts.h"
#include "temptree.h"
#include "text/pagedtext.h"
#include "text/plaintextview.h"
#include "text/richtextview.h"
#include "text/rtfreader.h"
#include "text/textfile.h"
#include "waits.h"

using namespace forms;
using fixtures::errorNumberOf;

namespace {

/** Reads of one file fail from an offset on (up to another) while the object lives. */
class FailingReads {
public:
    FailingReads(const QString& path, qint64 from, int error = EIO, qint64 to = std::numeric_limits<qint64>::max())
    {
        setReadFault(ReadFault { path, from, error, to });
    }
    ~FailingReads() { setReadFault(std::nullopt); }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
};

/** Numbered lines, each different, of about the given size. */
QByteArray linesOfSize(qint64 size)
{
    QByteArray text;
    for (int line = 0; text.size() < size; ++line)
        text += QByteArray("riadok ") + QByteArray::number(line) + " čučoriedky a ďateľ\n";
    return text;
}

/** An RTF document of many short paragraphs, about size bytes. */
QByteArray rtfOfSize(qint64 size)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250 ";
    for (int paragraph = 0; rtf.size() < size; ++paragraph)
        rtf += "odsek " + QByteArray::number(paragraph) + " {\\b tu\\'e8n\\'fd} text\\par\n";
    return rtf + "}";
}

/** A picture of noise, which no format can pack into a few kilobytes. */
QByteArray pictureFile(const char* format)
{
    QImage image(300, 300, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, noise.generate() | 0xff000000U);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 95)) << format;
    return bytes;
}

/** The control as the main window has it, counting its ReadError events. */
class ShownBox {
public:
    ShownBox()
    {
        box.resize(473, 353);
        box.setFont(mapFont(QStringLiteral("Fixedsys"), 9));
        box.onReadError = [this](const RuntimeError& error) { reported.push_back(error.number()); };
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    }
    /** Waits for a first report; later ones would come with it. */
    bool waitForReport()
    {
        const bool any = QTest::qWaitFor([this] { return !reported.empty(); });
        QCoreApplication::processEvents();
        return any;
    }
    RichTextBox box { nullptr };
    std::vector<int> reported;
};

const char* const kPictureFormats[] = { "png", "jpeg", "bmp", "ppm", "tiff" };

TEST(ReadErrors, AtALoadAreTheLoadsErrorWhateverReadsTheFile)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        qint64 failFrom;
    };
    const Row rows[] = {
        { "a small plain text", linesOfSize(64 << 10), 4096 },
        { "a plain text tested from samples", linesOfSize(TextFile::wholeTestLimit + (1 << 20)), 4096 },
        { "an RTF read whole", rtfOfSize(64 << 10), 4096 },
        { "an RTF whose first part shows first", rtfOfSize(1 << 20), 4096 },
        { "a text whose first bytes fail", linesOfSize(1024), 0 },
    };
    fixtures::TempTree tree;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = tree.file(QStringLiteral("text"), row.bytes);
        ShownBox shown;
        const QString before = tree.file(QStringLiteral("before.txt"), "what was shown\n");
        shown.box.setFileName(before);
        for (const auto& [error, number] : { std::pair { EIO, 68 }, std::pair { EINVAL, 75 } }) {
            const FailingReads failing(path, row.failFrom, error);
            EXPECT_EQ(errorNumberOf([&] { shown.box.setFileName(path); }), number);
            EXPECT_EQ(shown.box.FileName(), before);
        }
        EXPECT_NO_THROW(shown.box.setFileName(path));
        EXPECT_EQ(shown.box.FileName(), path);
    }
}

TEST(ReadErrors, OfAPictureAreThePicturesLoadError)
{
    fixtures::TempTree tree;
    for (const char* format : kPictureFormats) {
        SCOPED_TRACE(format);
        const QByteArray bytes = pictureFile(format);
        ASSERT_GT(bytes.size(), 64 << 10);
        const QString path = tree.file(QStringLiteral("picture.") + QLatin1String(format), bytes);
        EXPECT_FALSE(LoadPicture(path).isNull());
        // Early, in the middle and in the last bytes: the decoders make do with less, the load never does.
        for (const qint64 from : { qint64 { 4096 }, bytes.size() / 2, bytes.size() - 16 }) {
            SCOPED_TRACE(from);
            const FailingReads failing(path, from);
            EXPECT_EQ(errorNumberOf([&] { static_cast<void>(LoadPicture(path)); }), DeviceUnavailable);
        }
    }
}

TEST(ReadErrors, OfAMediaFileAreTheChecksError)
{
    // A WAV file's header names a stream that a failing read of its data cannot show to be playable.
    QByteArray wav = "RIFF";
    // A second of 16-bit mono sound at 44.1 kHz.
    const qint32 dataBytes = 88200;
    const auto le32 = [](qint32 value) { return QByteArray(reinterpret_cast<const char*>(&value), 4); };
    const auto le16 = [](qint16 value) { return QByteArray(reinterpret_cast<const char*>(&value), 2); };
    wav += le32(36 + dataBytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(44100) + le32(88200) + le16(2)
        + le16(16) + "data" + le32(dataBytes) + QByteArray(dataBytes, '\x10');
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("tone.wav"), wav);
    {
        OpenFile file(path);
        ASSERT_NO_THROW(probeMedia(file, path));
    }
    const FailingReads failing(path, 44);
    OpenFile file(path);
    EXPECT_EQ(errorNumberOf([&] { probeMedia(file, path); }), DeviceUnavailable);
}

TEST(ReadErrors, WhileAPlainTextIsScrolledKeepTheRowsShownAndAreReportedOnce)
{
    fixtures::TempTree tree;
    const QByteArray bytes = linesOfSize(2 << 20);
    const QString path = tree.file(QStringLiteral("log.txt"), bytes);
    ShownBox shown;
    shown.box.setFileName(path);
    PlainTextView* view = shown.box.plainTextView();
    ASSERT_TRUE(fixtures::waitForIndex(*view->pagedText()));
    view->viewport()->repaint();
    const QStringList firstRows = view->paintedRows();
    ASSERT_FALSE(firstRows.isEmpty());

    const FailingReads failing(path, 4096);
    for (const Qt::Key key : { Qt::Key_End, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Down }) {
        QTest::keyClick(view, key);
        view->viewport()->repaint();
        EXPECT_EQ(view->paintedRows(), firstRows) << "after key " << key;
    }
    // The thumb dragged to the middle: the same.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    view->viewport()->repaint();
    EXPECT_EQ(view->paintedRows(), firstRows);
    ASSERT_TRUE(shown.waitForReport());
    QTest::qWait(50);
    EXPECT_EQ(shown.reported, std::vector<int> { DeviceUnavailable });

    // Another file shown: its own errors are reported again.
    const QString other = tree.file(QStringLiteral("other.txt"), bytes);
    shown.box.setFileName(other);
    const FailingReads failingOther(other, 4096);
    QTest::keyClick(view, Qt::Key_End);
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown.reported.size() == 2; }));
}

TEST(ReadErrors, OfTheRowIndexAreReportedAndLeaveTheRowsShown)
{
    fixtures::TempTree tree;
    // Tested for its encoding from samples, the first at the start and the next past 1 MiB: bytes between
    // them are read first by the index.
    const qint64 size = TextFile::wholeTestLimit * 2;
    const QString path = tree.file(QStringLiteral("log.txt"), linesOfSize(size));
    const qint64 sampleStep = (size - TextFile::sampleBytes) / (TextFile::sampleCount - 1);
    const FailingReads failing(path, 256 << 10, EIO, sampleStep);
    ShownBox shown;
    shown.box.setFileName(path);
    const PagedText* text = shown.box.plainTextView()->pagedText();
    ASSERT_TRUE(shown.waitForReport());
    EXPECT_EQ(shown.reported, std::vector<int> { DeviceUnavailable });
    EXPECT_FALSE(text->progress().complete);
    EXPECT_EQ(text->progress().readError, DeviceUnavailable);
    EXPECT_LE(text->progress().indexedBytes, 256 << 10);
    shown.box.plainTextView()->viewport()->repaint();
    EXPECT_TRUE(shown.box.plainTextView()->paintedRows().front().startsWith(QStringLiteral("riadok 0 ")));
}

TEST(ReadErrors, OfTheSecondThreadsRtfReadLeaveTheFirstPartAndAreReported)
{
    fixtures::TempTree tree;
    const QByteArray rtf = rtfOfSize(1 << 20);
    const QString path = tree.file(QStringLiteral("long.rtf"), rtf);
    ShownBox shown;
    const FailingReads failing(path, 512 << 10);
    shown.box.setFileName(path);
    const QString firstPart = shown.box.Text();
    ASSERT_TRUE(shown.waitForReport());
    EXPECT_EQ(shown.reported, std::vector<int> { DeviceUnavailable });
    EXPECT_FALSE(shown.box.readsRtf());
    EXPECT_EQ(shown.box.Text(), firstPart);
    EXPECT_LT(firstPart.size(), readRtf(rtf).plainText().size());
}

TEST(ReadErrors, OfACopyLeaveTheClipboardAndAreReported)
{
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("log.txt"), linesOfSize(1 << 20));
    ShownBox shown;
    shown.box.setFileName(path);
    PlainTextView* view = shown.box.plainTextView();
    ASSERT_TRUE(fixtures::waitForIndex(*view->pagedText()));
    QApplication::clipboard()->setText(QStringLiteral("copied before"));
    const FailingReads failing(path, 512 << 10);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(shown.waitForReport());
    EXPECT_FALSE(view->copying());
    EXPECT_EQ(shown.reported, std::vector<int> { DeviceUnavailable });
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied before"));
}

} // namespace
