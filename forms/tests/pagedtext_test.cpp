// SPDX-License-Identifier: MIT
// Text files read in pieces: rows found anywhere in the file match its
// content in every encoding and with every kind of line end, before and
// after the row index is complete; files that change while shown; indexing
// that stops when another file is shown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTest>

#include "runtime/fonts.h"
#include "temptree.h"
#include "text/pagedtext.h"
#include "text/plaintextview.h"
#include "text/textfile.h"
#include "waits.h"

using namespace forms;

namespace {

using fixtures::waitForIndex;

constexpr int kLines = 5000;

/** Lines of different lengths with Slovak letters, a tab and a character outside the BMP now and then. */
QStringList sampleLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line = QStringLiteral("%1: Ľúbostná pieseň\tďateľ").arg(i);
        line += QString(i % 37, u'č');
        if (i % 101 == 0)
            line += QStringLiteral("😀 koniec");
        lines.append(line);
    }
    return lines;
}

std::shared_ptr<TextFile> openText(const QString& path)
{
    auto file = std::make_shared<TextFile>(path);
    file->detectEncoding();
    return file;
}

QStringList textsOf(const std::vector<TextRow>& rows)
{
    QStringList texts;
    for (const TextRow& row : rows)
        texts.append(row.text);
    return texts;
}

struct EncodingCase {
    const char* name;
    const char* encoding;
    bool bom;
};

struct LineEndCase {
    const char* name;
    const char* lineEnd;
};

const EncodingCase kEncodings[] = {
    { "UTF-8", "UTF-8", false },
    { "UTF-8 with a mark", "UTF-8", true },
    { "Windows-1250", "windows-1250", false },
    { "UTF-16 LE with a mark", "UTF-16LE", true },
    { "UTF-16 LE without a mark", "UTF-16LE", false },
    { "UTF-16 BE with a mark", "UTF-16BE", true },
    { "UTF-16 BE without a mark", "UTF-16BE", false },
};

const LineEndCase kLineEnds[] = { { "LF", "\n" }, { "CR LF", "\r\n" }, { "CR", "\r" } };

QByteArray encodedFile(const QString& text, const EncodingCase& encoding)
{
    QStringEncoder encoder(
        encoding.encoding, encoding.bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag {});
    EXPECT_TRUE(encoder.isValid()) << encoding.encoding;
    return encoder.encode(text);
}

/** Checks the first rows, rows in the middle and the last rows against the lines. */
void expectRowsMatch(const PagedText& text, const QStringList& lines)
{
    const qint64 middle = lines.size() / 2;
    EXPECT_EQ(textsOf(text.rowsFrom(text.textStart(), 3)), lines.mid(0, 3));
    EXPECT_EQ(textsOf(text.rowsFrom(text.startOfRow(middle), 3)), lines.mid(middle, 3));
    EXPECT_EQ(text.rowNumberOf(text.startOfRow(middle)), middle);
    EXPECT_EQ(textsOf(text.rowsFrom(text.lastRowsStart(3), 5)), lines.mid(lines.size() - 3));
}

TEST(PagedText, RowsMatchTheFileInEveryEncodingAndWithEveryLineEnd)
{
    // Characters outside the BMP do not exist in Windows-1250; its lines have none.
    const QStringList lines = sampleLines(kLines);
    QStringList plainLines = lines;
    plainLines.replaceInStrings(QStringLiteral("😀"), QStringLiteral("x"));
    fixtures::TempTree tree;
    for (const EncodingCase& encoding : kEncodings) {
        for (const LineEndCase& lineEnd : kLineEnds) {
            SCOPED_TRACE(std::string(encoding.name) + ", " + lineEnd.name);
            const QStringList& expected = QByteArray(encoding.encoding) == "windows-1250" ? plainLines : lines;
            const QString content = expected.join(QLatin1String(lineEnd.lineEnd)) + QLatin1String(lineEnd.lineEnd);
            const QString path = tree.file(QStringLiteral("text.txt"), encodedFile(content, encoding));
            const PagedText text(openText(path));
            // The last rows are found from the end before the index gets there.
            EXPECT_EQ(textsOf(text.rowsFrom(text.lastRowsStart(2), 5)), expected.mid(expected.size() - 2));
            ASSERT_TRUE(waitForIndex(text));
            EXPECT_EQ(text.rowCount(), expected.size());
            expectRowsMatch(text, expected);
        }
    }
}

TEST(PagedText, ALineWithoutEndsIsCutIntoRowsOfBoundedLength)
{
    QString line;
    for (int i = 0; line.size() < 50000; ++i)
        line += QStringLiteral("%1 čučoriedky 😀 ").arg(i);
    fixtures::TempTree tree;
    for (const EncodingCase& encoding : kEncodings) {
        if (QByteArray(encoding.encoding) == "windows-1250")
            continue;
        SCOPED_TRACE(encoding.name);
        const QByteArray bytes = encodedFile(line, encoding);
        const PagedText text(openText(tree.file(QStringLiteral("line.txt"), bytes)));
        ASSERT_TRUE(waitForIndex(text));
        const std::vector<TextRow> rows = text.rowsFrom(text.textStart(), 1000);
        ASSERT_GT(rows.size(), 3U);
        EXPECT_EQ(static_cast<qint64>(rows.size()), text.rowCount());
        QString joined;
        for (const TextRow& row : rows) {
            EXPECT_FALSE(row.endsLine());
            EXPECT_LE(row.contentEnd - row.start, RowScanner(text.file().encoding(), 0).maxRowBytes());
            // No character is cut: a row holds only whole characters.
            EXPECT_FALSE(row.text.contains(QChar::ReplacementCharacter));
            joined += row.text;
        }
        EXPECT_EQ(joined, line);
        const qint64 middle = text.rowCount() / 2;
        EXPECT_EQ(text.rowsFrom(text.startOfRow(middle), 1).front().text, rows[static_cast<size_t>(middle)].text);
        EXPECT_EQ(text.rowsFrom(text.lastRowsStart(1), 1).front().text, rows.back().text);
    }
}

TEST(PagedText, AFileOfNothingButLineEndsKeepsOneOffsetPerBlockOfRows)
{
    constexpr qint64 kRows = 3 * RowIndex::blockRows + 17;
    fixtures::TempTree tree;
    const PagedText text(openText(tree.file(QStringLiteral("empty-lines.txt"), QByteArray(kRows, '\n'))));
    ASSERT_TRUE(waitForIndex(text));
    EXPECT_EQ(text.rowCount(), kRows);
    EXPECT_EQ(text.startOfRow(kRows - 1), kRows - 1);
    EXPECT_EQ(text.rowNumberOf(2 * RowIndex::blockRows + 5), 2 * RowIndex::blockRows + 5);
    EXPECT_EQ(text.lastRowsStart(2), kRows - 2);
}

TEST(PagedText, TextBetweenTwoPlacesIsTheirLinesJoinedByLineFeeds)
{
    // Larger than a copy's piece of the file, in one and two bytes per unit, with a two-unit line end.
    const QStringList lines = sampleLines(120000);
    const EncodingCase encodings[] = { kEncodings[0], kEncodings[3], kEncodings[2] };
    fixtures::TempTree tree;
    for (const EncodingCase& encoding : encodings) {
        SCOPED_TRACE(encoding.name);
        QStringList expected = lines;
        if (QByteArray(encoding.encoding) == "windows-1250")
            expected.replaceInStrings(QStringLiteral("😀"), QStringLiteral("x"));
        const QByteArray bytes = encodedFile(expected.join(QLatin1String("\r\n")), encoding);
        ASSERT_GT(bytes.size(), qint64 { 4 } << 20);
        const PagedText text(openText(tree.file(QStringLiteral("text.txt"), bytes)));
        ASSERT_TRUE(waitForIndex(text));
        const qint64 last = expected.size() - 1;
        const TextPosition from { text.startOfRow(3), 2 };
        const TextPosition to { text.startOfRow(last), 5 };
        const QString between = text.textBetween(from, to, qint64 { 1 } << 40);
        EXPECT_EQ(between,
            expected[3].mid(2) + u'\n' + expected.mid(4, last - 4).join(u'\n') + u'\n' + expected[last].left(5));
        // A limit ends the text with the row that reaches it.
        const qint64 limit = text.startOfRow(101) - from.rowStart;
        EXPECT_EQ(
            text.textBetween(from, to, limit), expected[3].mid(2) + u'\n' + expected.mid(4, 97).join(u'\n') + u'\n');
        // Within one row.
        EXPECT_EQ(text.textBetween({ from.rowStart, 2 }, { from.rowStart, 7 }, limit), expected[3].mid(2, 5));
    }
}

class ShownView {
public:
    ShownView()
    {
        view.resize(473, 353);
        view.setFont(mapFont(QStringLiteral("Fixedsys"), 9));
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    PlainTextView view { nullptr };
};

void truncateFile(const QString& path, qint64 size)
{
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
}

TEST(PlainTextView, AFileThatShrinksOrIsReplacedWhileShownShowsWhatItCan)
{
    const QStringList lines = sampleLines(20000);
    const QByteArray content = lines.join(u'\n').toUtf8();
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("log.txt"), content);
    ShownView shown;
    PlainTextView& view = shown.view;
    view.setFile(openText(path));
    QTest::keyClick(&view, Qt::Key_PageDown);
    view.viewport()->repaint();
    ASSERT_FALSE(view.paintedRows().isEmpty());
    EXPECT_EQ(view.paintedRows().front(), lines[view.visibleRowCount()]);

    // Shrunk to a third: the end and the rows near it read nothing, and nothing breaks.
    truncateFile(path, content.size() / 3);
    QTest::keyClick(&view, Qt::Key_End);
    view.viewport()->repaint();
    QTest::keyClick(&view, Qt::Key_PageUp);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.viewport()->repaint();
    for (const QString& row : view.paintedRows())
        EXPECT_TRUE(lines.contains(row) || content.contains(row.toUtf8())) << row.toStdString();
    QTest::keyClick(&view, Qt::Key_Home);
    view.viewport()->repaint();
    ASSERT_FALSE(view.paintedRows().isEmpty()) << view.firstVisibleRow();
    EXPECT_EQ(view.paintedRows().front(), lines.front());
    ASSERT_TRUE(waitForIndex(*view.pagedText()));

    // Emptied: no rows at all.
    truncateFile(path, 0);
    QTest::keyClick(&view, Qt::Key_End);
    view.viewport()->repaint();
    EXPECT_TRUE(view.paintedRows().isEmpty());
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view.selectedText().isEmpty());

    // Replaced under its name: the file that was opened goes on showing.
    const QString other = tree.file(QStringLiteral("other.txt"), "another file\n");
    view.setFile(openText(other));
    ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    view.viewport()->repaint();
    EXPECT_EQ(view.paintedRows(), QStringList { QStringLiteral("another file") });
}

/** The bytes of the first count lines, each ended by LF. */
qint64 bytesOfLines(const QStringList& lines, qsizetype count)
{
    return (lines.mid(0, count).join(u'\n') + u'\n').toUtf8().size();
}

TEST(PlainTextView, FollowsAFileThatShrinksOrGrowsWhileShown)
{
    const QStringList lines = sampleLines(20000);
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("log.txt"), (lines.join(u'\n') + u'\n').toUtf8());
    ShownView shown;
    PlainTextView& view = shown.view;
    view.setFile(openText(path));
    ASSERT_TRUE(waitForIndex(*view.pagedText()));
    const qsizetype rows = view.visibleRowCount();
    const auto paintedFirst = [&view] {
        view.viewport()->repaint();
        return view.paintedRows().isEmpty() ? QStringLiteral("(nothing)") : view.paintedRows().front();
    };
    const auto paintedLast = [&view] {
        view.viewport()->repaint();
        return view.paintedRows().isEmpty() ? QStringLiteral("(nothing)") : view.paintedRows().back();
    };

    // Shown far down, then cut to a quarter (a log rotated in place): every key gets out, to rows that are there.
    view.verticalScrollBar()->setValue(15000);
    ASSERT_EQ(paintedFirst(), lines[15000]);
    qsizetype kept = 5000;
    truncateFile(path, bytesOfLines(lines, kept));
    for (const Qt::Key key : { Qt::Key_PageUp, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_End }) {
        SCOPED_TRACE(key);
        view.verticalScrollBar()->setValue(15000);
        QTest::keyClick(&view, key);
        EXPECT_EQ(paintedLast(), lines[kept - 1]);
    }
    // End shows the last rows as they are now; PageUp and Up go on from there.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(paintedFirst(), lines[kept - rows]);
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_EQ(paintedFirst(), lines[kept - 2 * rows]);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(paintedFirst(), lines[kept - 2 * rows - 1]);
    // The scroll range counts the rows there are now.
    ASSERT_TRUE(waitForIndex(*view.pagedText()));
    EXPECT_EQ(view.pagedText()->rowCount(), kept);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.verticalScrollBar()->maximum() == kept - view.visibleRowCount(); }))
        << view.verticalScrollBar()->maximum();

    // A paint that needs more rows than it has finds the file cut below the top: the view settles on the last rows.
    view.verticalScrollBar()->setValue(4000);
    kept = 3000;
    truncateFile(path, bytesOfLines(lines, kept));
    view.resize(view.width(), view.height() + 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paintedLast() == lines[kept - 1]; }));
    EXPECT_EQ(view.paintedRows().size(), view.visibleRowCount());
    view.resize(view.width(), view.height() - 100);
    QTest::keyClick(&view, Qt::Key_End);

    // Grown again: End and PageDown from the last rows reach the rows added.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write((lines.mid(kept, 7000).join(u'\n') + u'\n').toUtf8());
    }
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(paintedFirst(), lines[kept - rows + rows]);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(paintedLast(), lines[kept + 7000 - 1]);
    ASSERT_TRUE(waitForIndex(*view.pagedText()));
    EXPECT_EQ(view.pagedText()->rowCount(), kept + 7000);
    EXPECT_EQ(view.pagedText()->rowNumberOf(view.pagedText()->startOfRow(8000)), 8000);
}

QString sparseFile(fixtures::TempTree& tree, const QString& name, qint64 size)
{
    QString path = tree.file(name);
    truncateFile(path, size);
    return path;
}

TEST(PlainTextView, ShowingAnotherFileStopsTheIndexingOfThePreviousOne)
{
    fixtures::TempTree tree;
    constexpr qint64 kSize = qint64 { 8 } << 30;
    const QString first = sparseFile(tree, QStringLiteral("first.img"), kSize);
    const QString second = sparseFile(tree, QStringLiteral("second.img"), kSize);
    ShownView shown;
    ASSERT_EQ(RowIndex::runningThreads(), 0);
    shown.view.setFile(openText(first));
    EXPECT_EQ(RowIndex::runningThreads(), 1);
    shown.view.setFile(openText(second));
    EXPECT_EQ(RowIndex::runningThreads(), 1);
    EXPECT_FALSE(shown.view.pagedText()->progress().complete);
    shown.view.setFile(nullptr);
    EXPECT_EQ(RowIndex::runningThreads(), 0);
}

TEST(PlainTextView, HidingTheViewWithItsModeStopsTheIndexingUntilItShowsAgain)
{
    fixtures::TempTree tree;
    const QString path = sparseFile(tree, QStringLiteral("disk.img"), qint64 { 8 } << 30);
    // Another mode hides the panel the view sits on, not the view itself.
    QWidget panel;
    panel.resize(473, 353);
    PlainTextView view(&panel);
    view.resize(473, 353);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    view.setFile(openText(path));
    EXPECT_EQ(RowIndex::runningThreads(), 1);
    panel.hide();
    EXPECT_EQ(RowIndex::runningThreads(), 0);
    const RowIndex::Progress stopped = view.pagedText()->progress();
    EXPECT_FALSE(stopped.complete);
    QTest::qWait(20);
    EXPECT_EQ(view.pagedText()->progress().indexedBytes, stopped.indexedBytes);
    // Shown again, the index goes on from where it stopped.
    panel.show();
    EXPECT_EQ(RowIndex::runningThreads(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.pagedText()->progress().indexedBytes > stopped.indexedBytes; }));
    EXPECT_EQ(view.pagedText()->progress().rows, view.pagedText()->progress().indexedBytes / RowScanner::maxRowUnits);
    view.setFile(nullptr);
    EXPECT_EQ(RowIndex::runningThreads(), 0);
}

TEST(PlainTextView, TheEndOfAHugeFileShowsBeforeTheIndexGetsThere)
{
    fixtures::TempTree tree;
    const QString path = sparseFile(tree, QStringLiteral("disk.img"), qint64 { 8 } << 30);
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const QByteArray tail = "\nlast but one\nthe last row";
        ASSERT_EQ(::pwrite(fd, tail.constData(), tail.size(), (qint64 { 8 } << 30) - tail.size()), tail.size());
        ::close(fd);
    }
    ShownView shown;
    PlainTextView& view = shown.view;
    view.setFile(openText(path));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    view.viewport()->repaint();
    EXPECT_FALSE(view.pagedText()->progress().complete);
    ASSERT_GE(view.paintedRows().size(), 2);
    EXPECT_EQ(view.paintedRows().mid(view.paintedRows().size() - 2),
        QStringList({ QStringLiteral("last but one"), QStringLiteral("the last row") }));
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

    // Dragging the thumb to the middle shows rows of NULs, each of the longest row length.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.viewport()->repaint();
    ASSERT_FALSE(view.paintedRows().isEmpty());
    EXPECT_EQ(view.paintedRows().front(), QString(RowScanner::maxRowUnits, QChar(u'\0')));
}

TEST(PlainTextView, CopyTakesABoundedPartOfAHugeSelection)
{
    fixtures::TempTree tree;
    const QString path = sparseFile(tree, QStringLiteral("zeros.img"), 2 * PlainTextView::copyLimit + 5);
    ShownView shown;
    shown.view.setFile(openText(path));
    shown.view.setFocus();
    QTest::keyClick(&shown.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&shown.view, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return !shown.view.copying(); }));
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.size(), PlainTextView::copyLimit);
    EXPECT_EQ(copied.count(QChar(u'\0')), copied.size());
}

} // namespace
