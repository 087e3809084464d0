// SPDX-License-Identifier: MIT
// Opening a file from the disk browser and from the hot-folder lists.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QTest>

#include "browse/modenames.h"
#include "browse/patterns.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "programfolder.h"
#include "recorders.h"
#include "text/pagedtext.h"
#include "text/plaintextview.h"
#include "viewer.h"
#include "waits.h"

using namespace viewer;

namespace {

// A folder, a file name and the path that fullPath must build from them.
struct PathRow {
    const char* name;
    const char* folder;
    const char* file;
    const char* full;
};

const PathRow kPathRows[] = {
    { "a folder gets a separator", "/home/ján/Foto", "a.bmp", "/home/ján/Foto/a.bmp" },
    { "the root has one already", "/", "a.bmp", "/a.bmp" },
    { "a doubled separator from a root program folder stays", "//Pictures", "a.bmp", "//Pictures/a.bmp" },
};

TEST(FullPath, AddsASeparatorUnlessTheFolderEndsInOne)
{
    // The separator is added only when the folder does not end in '/'. "/" plus "a.bmp" gives
    // "/a.bmp", and a leading double slash is kept as it is.
    for (const PathRow& row : kPathRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fullPath(QString::fromUtf8(row.folder), QString::fromUtf8(row.file)), QString::fromUtf8(row.full));
    }
}

// Encodes a solid picture of the given size and colour as PNG bytes in memory, with no file on
// disk.
QByteArray png(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/** Half a second of silence as PCM WAV: the media player accepts only files that hold sound or pictures. */
QByteArray wav()
{
    // 16-bit mono at 8000 samples a second is 16000 bytes a second, so 8000 data bytes hold half a
    // second.
    constexpr quint32 kRate = 8000;
    constexpr quint32 kDataSize = kRate; // half a second of 16-bit mono
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after these 8 bytes: "WAVE" (4) plus the fmt chunk (8 + 16)
    // plus the data header (8) make 36, and the samples follow.
    out << quint32 { 36 + kDataSize };
    out.writeRawData("WAVEfmt ", 8);
    // fmt fields in order: chunk size 16, format 1 (PCM), 1 channel, sample rate, byte rate (rate
    // × 2), block align 2, and 16 bits per sample.
    out << quint32 { 16 } << quint16 { 1 } << quint16 { 1 } << kRate << quint32 { kRate * 2 } << quint16 { 2 }
        << quint16 { 16 };
    out.writeRawData("data", 4);
    out << kDataSize;
    // Zero samples are silence in 16-bit PCM.
    return bytes + QByteArray(kDataSize, '\0');
}

class Opening : public ::testing::Test {
protected:
    // The files are written before the window is fetched. The hot-spot click then loads the stored
    // Pictures, Audio and Video folders into the three lists.
    void SetUp() override
    {
        program.tree().file(QStringLiteral("Pictures/kvet.png"), png(30, 20, 0xff00ff00));
        program.tree().file(QStringLiteral("Audio/pieseň.wav"), wav());
        program.tree().file(QStringLiteral("Video/klip.wav"), wav());
        browsed = program.tree().folder(QStringLiteral("Prehliadane"));
        program.tree().file(QStringLiteral("Prehliadane/obraz.png"), png(600, 500, 0xff0000ff));
        window = &app.hlavne.get();
        window->Show();
        window->HotSpot_Click(BrowsePanel::Adresare); // the hot-folder lists take the stored folders
        // The disk browser is moved to the folder holding only obraz.png. File1 follows it, and
        // `browsed` is the folder every Adresar check expects.
        window->Dir1.setPath(browsed);
        // Boxes raised during setup are dropped so each test counts only its own.
        boxes.calls.clear();
    }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The mode handler runs first because it sets File1's filter. Overriding the filter with "*.*"
    // afterwards lets every mode, even audio CD, list obraz.png.
    void chooseMode(void (*item)(frmHlavne&))
    {
        item(*window);
        window->File1.setPattern(QStringLiteral("*.*")); // every mode gets an entry to click
    }

    fixtures::ProgramFolder program;
    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    Viewer app;
    frmHlavne* window = nullptr;
    QString browsed;
};

enum class Outcome { Nothing, Picture, Text, Media, AudioCDMessage };

// A handler of the window as a plain function, for the tables below.
#define HANDLER(name) [](frmHlavne& w) { w.name(); }

// A list, its click handler, the mode chosen beforehand and what the click must open.
struct ListModeRow {
    const char* name;
    forms::FileListBox* (*list)(frmHlavne&);
    void (*click)(frmHlavne&);
    void (*mode)(frmHlavne&);
    Outcome outcome;
};

#define LIST(member) [](frmHlavne& w) { return &w.member; }

// File1 opens whatever the mode allows. Each hot-folder list opens only in the mode whose kind it
// holds, and does nothing in any other mode.
const ListModeRow kListModeRows[] = {
    { "File1, no mode", LIST(File1), HANDLER(File1_Click), HANDLER(m5_Click), Outcome::Nothing },
    { "File1, pictures", LIST(File1), HANDLER(File1_Click), HANDLER(m1_Click), Outcome::Picture },
    { "File1, texts", LIST(File1), HANDLER(File1_Click), HANDLER(m2_Click), Outcome::Text },
    { "File1, audio CD", LIST(File1), HANDLER(File1_Click), HANDLER(m3_Click), Outcome::AudioCDMessage },
    { "File1, multimedia", LIST(File1), HANDLER(File1_Click), HANDLER(m4_Click), Outcome::Media },
    { "pictures list, no mode", LIST(ObrazkyFiles), HANDLER(ObrazkyFiles_Click), HANDLER(m5_Click), Outcome::Nothing },
    { "pictures list, pictures", LIST(ObrazkyFiles), HANDLER(ObrazkyFiles_Click), HANDLER(m1_Click), Outcome::Picture },
    { "pictures list, texts", LIST(ObrazkyFiles), HANDLER(ObrazkyFiles_Click), HANDLER(m2_Click), Outcome::Nothing },
    { "pictures list, audio CD", LIST(ObrazkyFiles), HANDLER(ObrazkyFiles_Click), HANDLER(m3_Click), Outcome::Nothing },
    { "pictures list, multimedia", LIST(ObrazkyFiles), HANDLER(ObrazkyFiles_Click), HANDLER(m4_Click),
        Outcome::Nothing },
    { "sounds list, pictures", LIST(ZvukyFiles), HANDLER(ZvukyFiles_Click), HANDLER(m1_Click), Outcome::Nothing },
    { "sounds list, texts", LIST(ZvukyFiles), HANDLER(ZvukyFiles_Click), HANDLER(m2_Click), Outcome::Nothing },
    { "sounds list, audio CD", LIST(ZvukyFiles), HANDLER(ZvukyFiles_Click), HANDLER(m3_Click), Outcome::Nothing },
    { "sounds list, multimedia", LIST(ZvukyFiles), HANDLER(ZvukyFiles_Click), HANDLER(m4_Click), Outcome::Media },
    { "video list, no mode", LIST(VideoklipyFiles), HANDLER(VideoklipyFiles_Click), HANDLER(m5_Click),
        Outcome::Nothing },
    { "video list, pictures", LIST(VideoklipyFiles), HANDLER(VideoklipyFiles_Click), HANDLER(m1_Click),
        Outcome::Nothing },
    { "video list, multimedia", LIST(VideoklipyFiles), HANDLER(VideoklipyFiles_Click), HANDLER(m4_Click),
        Outcome::Media },
};

TEST_F(Opening, EachListOpensOnlyInItsFittingMode)
{
    for (const ListModeRow& row : kListModeRows) {
        SCOPED_TRACE(row.name);
        boxes.calls.clear();
        // Every trace of the row before is cleared, so each field checked below reflects only this
        // row's click.
        window->Obrazok.setPicture(forms::Picture());
        window->Text.setFileName(QString());
        window->Multimedia.setFileName(QString());
        window->Subor.setCaption(QStringLiteral("Neznámy súbor"));
        window->Adresar.setCaption(QStringLiteral("Neznámy adresár"));
        chooseMode(row.mode);
        forms::FileListBox& list = *row.list(*window);
        // Row 0 exists in every list: File1 through the "*.*" filter, and the hot lists through
        // the files written in SetUp.
        list.setListIndex(0);
        ASSERT_FALSE(list.FileName().isEmpty());
        // Built by hand from the list's folder and name, independently of fullPath.
        const QString expectedPath = list.Path() + QLatin1Char('/') + list.FileName();

        row.click(*window);

        // The audio CD case opens nothing but shows a box, so it counts as not opened for the
        // captions.
        const bool opened
            = row.outcome == Outcome::Picture || row.outcome == Outcome::Text || row.outcome == Outcome::Media;
        EXPECT_EQ(window->Subor.Caption(), opened ? expectedPath : QStringLiteral("Neznámy súbor"));
        EXPECT_EQ(window->Adresar.Caption(), browsed); // the disk browser's folder, whichever list was clicked
        EXPECT_EQ(!window->Obrazok.Picture().isNull(), row.outcome == Outcome::Picture);
        EXPECT_EQ(window->Text.FileName(), row.outcome == Outcome::Text ? expectedPath : QString());
        EXPECT_EQ(window->Multimedia.FileName(), row.outcome == Outcome::Media ? expectedPath : QString());
        if (row.outcome == Outcome::AudioCDMessage) {
            expectOneBox(boxes,
                forms::fixtures::ExpectedBox()
                    .prompt(QStringLiteral("Tento formát nie je Audio CD!"))
                    .buttons(forms::vbCritical)
                    .title(QStringLiteral("Chyba!")));
        } else {
            EXPECT_TRUE(boxes.calls.empty());
        }
        // After every row, whether something opened, failed or was ignored, Kontrolka must be
        // enabled again.
        EXPECT_TRUE(window->Kontrolka.isEnabled());
    }
}

TEST_F(Opening, APictureShowsAtItsNaturalSizeFromTheTopLeftOfThePanel)
{
    chooseMode(HANDLER(m1_Click));
    window->File1.setListIndex(0);
    // A real mouse click on the centre of the entry's row, so the click travels through the list's
    // own event handling and not only the handler.
    const QRect rect = window->File1.visualRect(window->File1.model()->index(0, 0));
    QTest::mouseClick(window->File1.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(window->Obrazok.geometry(), QRect(8, 8, 600, 500)); // larger than the panel, cut by it
    EXPECT_EQ(window->Subor.Caption(), browsed + QStringLiteral("/obraz.png"));
    const QImage panel = window->RezimObrazkov.grab().toImage();
    // The picture starts at (8, 8). The point (488, 368) still lies inside the 600 × 500 picture
    // within the visible panel, and (7, 7) lies just outside it.
    EXPECT_EQ(QColor(panel.pixel(8, 8)), QColor(Qt::blue));
    EXPECT_EQ(QColor(panel.pixel(488, 368)), QColor(Qt::blue));
    EXPECT_NE(QColor(panel.pixel(7, 7)), QColor(Qt::blue));
}

// One way loading a picture can fail, with the box it must raise.
struct FailureRow {
    const char* name;
    QByteArray content; ///< empty: the file goes away after it was listed
    int buttons;
    const char* message;
};

const FailureRow kFailures[] = {
    { "a file deleted after it was listed", QByteArray(), forms::vbExclamation, "Vybratý súbor neexistuje!" },
    { "a text named .png", QByteArray("just some text\n"), forms::vbExclamation, "Súbor má nesprávny formát!" },
    { "a truncated picture", png(64, 64, 0xffff0000).left(70), forms::vbExclamation, "Súbor má nesprávny formát!" },
};

TEST_F(Opening, AFailedLoadIsReportedKeepsThePictureAndLeavesTheFolderLabel)
{
    // A good picture is opened first, so the test can check that each failed load leaves it on
    // screen.
    chooseMode(HANDLER(m1_Click));
    window->File1.setListIndex(0);
    window->File1_Click();
    const QImage before = window->Obrazok.Picture().pixmap().toImage();
    ASSERT_FALSE(before.isNull());
    for (const FailureRow& row : kFailures) {
        SCOPED_TRACE(row.name);
        // Each row rewrites the same zly.png. The deletion row's file is recreated by the next
        // row.
        const QString path = program.tree().file(QStringLiteral("Prehliadane/zly.png"), row.content);
        window->File1.Refresh();
        window->Adresar.setCaption(QStringLiteral("before"));
        boxes.calls.clear();
        // In the sorted list zly.png follows obraz.png, so the last index selects it. The ASSERT
        // confirms this.
        const int index = window->File1.ListCount() - 1;
        window->File1.setListIndex(index);
        ASSERT_EQ(window->File1.FileName(), QStringLiteral("zly.png"));
        // Removed after Refresh listed it and after it was selected, so the click finds an entry
        // whose file is gone.
        if (row.content.isEmpty())
            QFile::remove(path);
        window->File1_Click();
        expectOneBox(
            boxes, forms::fixtures::ExpectedBox().promptStart(QString::fromUtf8(row.message)).buttons(row.buttons));
        // The file caption still takes the failed path, but the folder caption and the picture
        // stay as they were.
        EXPECT_EQ(window->Subor.Caption(), path);
        EXPECT_EQ(window->Adresar.Caption(), QStringLiteral("before"));
        EXPECT_EQ(window->Obrazok.Picture().pixmap().toImage(), before);
        EXPECT_TRUE(window->Kontrolka.isEnabled());
    }
}

TEST_F(Opening, ATextThatFailsToReadAfterItsLoadIsReportedOnceAsItsLoadWouldBe)
{
    QByteArray lines;
    // Lines are appended until the text reaches 1 << 20 = 1048576 bytes, which gives the paged
    // view more than one read to do.
    for (int line = 0; lines.size() < (1 << 20); ++line)
        lines += "riadok " + QByteArray::number(line) + '\n';
    const QString path = program.tree().file(QStringLiteral("Prehliadane/dlhy.txt"), lines);
    chooseMode(HANDLER(m2_Click));
    for (int row = 0; row < window->File1.ListCount(); ++row) {
        if (window->File1.List(row) == QStringLiteral("dlhy.txt"))
            window->File1.setListIndex(row);
    }
    ASSERT_EQ(window->File1.FileName(), QStringLiteral("dlhy.txt"));
    window->File1_Click();
    forms::PlainTextView* view = window->Text.plainTextView();
    // The view's background indexing must finish before the fault is armed. Otherwise the first
    // load, and not a later read, would fail.
    ASSERT_TRUE(forms::fixtures::waitForIndex(*view->pagedText()));
    EXPECT_TRUE(boxes.calls.empty());

    // From here on, reads of this file fail. The End, PageDown and End keys make the view read
    // further into the file.
    forms::setReadFault(forms::ReadFault { path, 4096 });
    for (const Qt::Key key : { Qt::Key_End, Qt::Key_PageDown, Qt::Key_End })
        QTest::keyClick(view, key);
    // Waits for the first report. processEvents then lets any further failed reads run, so
    // expectOneBox can show that they did not add a second box.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !boxes.calls.empty(); }));
    QCoreApplication::processEvents();
    // Cleared before the checks, so the fault cannot reach reads in later tests.
    forms::setReadFault(std::nullopt);
    expectOneBox(boxes,
        forms::fixtures::ExpectedBox()
            .prompt(QStringLiteral("Zariadenie nie je pripravené!"))
            .buttons(forms::vbOKOnly | forms::vbCritical)
            .title(QStringLiteral("Chyba načítania!")));
    EXPECT_TRUE(window->Kontrolka.isEnabled());
    EXPECT_EQ(window->Subor.Caption(), path);
}

TEST_F(Opening, APictureWhoseNameIsNotUtf8OpensFromThePicturesList)
{
    // Written with raw bytes. The list is expected to show this file with a first character of
    // 0xdc9a, which is how it is found below.
    program.tree().fileWithRawName("Pictures/\x9a\x61lat.png", png(12, 7, 0xffffff00));
    window->HotSpot_Click(BrowsePanel::Obrazky);
    window->m1_Click();
    int row = -1;
    for (int i = 0; i < window->ObrazkyFiles.ListCount(); ++i) {
        if (window->ObrazkyFiles.List(i).startsWith(QChar(0xdc9a)))
            row = i;
    }
    ASSERT_GE(row, 0);
    window->ObrazkyFiles.setListIndex(row);
    window->ObrazkyFiles_Click();
    EXPECT_TRUE(boxes.calls.empty());
    // The label takes the picture's natural 12 × 7 size, which shows the file was read through its
    // raw name.
    EXPECT_EQ(window->Obrazok.size(), QSize(12, 7));
}

TEST_F(Opening, TheStatusCaptionsShowOddNamesAsTheListsDoAndKeepTheExactPaths)
{
    // A folder whose name holds a newline, and a file name given as raw bytes. Both are created
    // through decodeName, so their paths match the ones the window builds.
    const QByteArray folder = "Prehliadane/two\nlines";
    const QByteArray name = "\x9a"
                            "bidi\xE2\x80\xAEgnp.txt";
    program.tree().folder(forms::decodeName(folder));
    program.tree().fileWithRawName(folder + '/' + name, "text");
    const QString folderPath = program.path() + QLatin1Char('/') + forms::decodeName(folder);
    window->Dir1.setPath(folderPath);
    chooseMode(HANDLER(m2_Click));
    window->File1.setListIndex(0);
    window->File1_Click();
    EXPECT_TRUE(boxes.calls.empty());
    // Caption() keeps the exact path. The display form is checked separately through shownText().
    EXPECT_EQ(window->Subor.Caption(), folderPath + QLatin1Char('/') + forms::decodeName(name));
    EXPECT_EQ(window->Adresar.Caption(), folderPath);
    // The name as the file list's model shows it. The status caption must end with this same form.
    const QString shownName = window->File1.model()->index(0, 0).data().toString();
    EXPECT_EQ(shownName,
        QString::fromUtf8("\xC5\xA1"
                          "bidi\xEF\xBF\xBDgnp.txt"));
    EXPECT_TRUE(window->Subor.shownText().endsWith(QString::fromUtf8("two\xE2\x90\x8Alines/") + shownName));
    EXPECT_TRUE(window->Adresar.shownText().endsWith(QString::fromUtf8("two\xE2\x90\x8Alines")));
}

TEST_F(Opening, EveryExtensionOfThePictureListReachesThePictureLoader)
{
    window->m1_Click();
    ASSERT_EQ(window->File1.Pattern(), kPicturePatterns);
    // One picture per listed extension, each of its own size; the loader decides by content.
    const QStringList wildcards = kPicturePatterns.split(QLatin1Char(';'));
    ASSERT_EQ(wildcards.size(), 27);
    for (qsizetype i = 0; i < wildcards.size(); ++i) {
        const QString name = QStringLiteral("Prehliadane/p") + wildcards[i].mid(1);
        program.tree().file(name, png(10 + int(i), 5, 0xff00ff00));
    }
    window->File1.Refresh();
    int opened = 0;
    for (int row = 0; row < window->File1.ListCount(); ++row) {
        const QString name = window->File1.List(row);
        // Maps a listed name back to its wildcard. Names not starting with 'p', such as obraz.png,
        // or with no matching wildcard are skipped.
        const qsizetype index = wildcards.indexOf(QStringLiteral("*") + name.mid(1));
        if (!name.startsWith(QLatin1Char('p')) || index < 0)
            continue;
        SCOPED_TRACE(qPrintable(name));
        window->File1.setListIndex(row);
        window->File1_Click();
        EXPECT_TRUE(boxes.calls.empty());
        EXPECT_EQ(window->Obrazok.size(), QSize(10 + int(index), 5));
        ++opened;
    }
    // Every one of the 27 extensions was listed and opened exactly once.
    EXPECT_EQ(opened, 27);
}

} // namespace
