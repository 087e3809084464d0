// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <random>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "components/richtextbox.h"
#include "errors/runtimeerror.h"
#include "runtime/fonts.h"
#include "temptree.h"
#include "text/plaintextview.h"
#include "text/richtextview.h"
#include "text/rtfreader.h"
#include "text/textfile.h"
#include "waits.h"

using namespace forms;

namespace {

// Above zero, the number of the allocation with new on this thread that fails, as when memory runs out.
thread_local int t_failingAllocation = 0;

} // namespace

// Replaces the global allocator for the whole test program so that a test can make one chosen
// allocation fail. While the thread's counter is above zero, each call counts it down, and the
// call that brings it to zero throws std::bad_alloc instead of allocating. With the counter at 3,
// the first two calls allocate, the third throws, and later calls allocate normally because the
// counter then stays at 0.
void* operator new(std::size_t size)
{
    if (t_failingAllocation > 0 && --t_failingAllocation == 0)
        throw std::bad_alloc();
    // malloc of zero bytes may return null, so a zero-size request asks for one byte; new must
    // return a usable non-null pointer even for size 0.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// Memory now comes from malloc, so it must go back through free; both the plain and the sized
// forms are replaced so that no delete reaches a different allocator.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

// The size is ignored because free finds the block's size on its own.
void operator delete(void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}

namespace {

// Holds letters outside ASCII on two lines, each ending in LF. Every encoding row writes this text
// and expects it back unchanged as exactly two rows of paged text.
const QString kSlovak
    = QStringLiteral("Ľúbostná pieseň: ďateľ, čučoriedky, šťastie\nŽluťoučký kůň úpěl ďábelské ódy\n");

// A name that Qt's encoder does not know records a test failure naming the encoding, but the
// function still returns, so the row goes on and fails its text check as well.
QByteArray encoded(const QString& text, const char* encoding, QStringConverter::Flags flags = {})
{
    QStringEncoder encoder(encoding, flags);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    return encoder.encode(text);
}

// Gives false when the plain view has no paged text, as when RTF or nothing is shown, and
// otherwise gives whatever the fixture's wait on that text reports.
bool waitForIndex(const RichTextBox& box)
{
    const PagedText* text = box.plainTextView()->pagedText();
    return text && fixtures::waitForIndex(*text);
}

/** The control as the main window has it. */
class ShownBox {
public:
    // Sizes the box, gives it its font and shows it before any file is set, so tests see the
    // layout and painting of a visible control.
    ShownBox()
    {
        box.resize(473, 353);
        box.setFont(mapFont(QStringLiteral("Fixedsys"), 9));
        box.show();
    }
    RichTextBox box { nullptr };
};

// Writes a small RTF file in code page 1250 whose second paragraph starts with a bold word. The
// test then checks the box's text, the weight and family at that word, and that the rich view
// takes the box's font.
TEST(RichTextBox, ShowsRtfWithItsFormatting)
{
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("list.rtf"),
        "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Nadpis\\par "
        "{\\b tu\\'e8n\\'fd} text\\par}");
    ShownBox shown;
    shown.box.setFileName(path);
    EXPECT_EQ(shown.box.FileName(), path);
    EXPECT_TRUE(shown.box.showsRichText());
    // Paragraph marks come back as LF, the escaped bytes decode through code page 1250, and the
    // last paragraph's mark adds no trailing LF.
    EXPECT_EQ(shown.box.Text(), QStringLiteral("Nadpis\ntučný text"));
    const RichTextView* view = shown.box.richTextView();
    // The format is looked up at the offset of the word in the view's document text, so it belongs
    // to the run that holds the word's first letter.
    const QTextCharFormat bold = view->formatAt(view->document().text.indexOf(QStringLiteral("tučný")));
    EXPECT_EQ(bold.fontWeight(), QFont::Bold);
    EXPECT_EQ(bold.fontFamilies().toStringList(), QStringList { QStringLiteral("Arial") });
    EXPECT_EQ(view->font(), shown.box.font());
}

struct PlainRow {
    const char* name;
    QByteArray bytes;
};

TEST(RichTextBox, ShowsPlainTextInEachEncoding)
{
    // Each row holds the same text in another encoding, with or without a byte order mark. The
    // last row also turns each LF into CR LF, which must still read back as LF.
    const PlainRow rows[] = {
        { "UTF-8", encoded(kSlovak, "UTF-8") },
        { "UTF-8 with a mark", encoded(kSlovak, "UTF-8", QStringConverter::Flag::WriteBom) },
        { "UTF-16 LE with a mark", encoded(kSlovak, "UTF-16LE", QStringConverter::Flag::WriteBom) },
        { "UTF-16 BE without a mark", encoded(kSlovak, "UTF-16BE") },
        { "Windows-1250 with CR LF",
            encoded(QString(kSlovak).replace(QStringLiteral("\n"), QStringLiteral("\r\n")), "windows-1250") },
    };
    fixtures::TempTree tree;
    ShownBox shown;
    // One box is reused for every row, so each file must fully replace what the previous row
    // loaded.
    for (const PlainRow& row : rows) {
        SCOPED_TRACE(row.name);
        shown.box.setFileName(tree.file(QString::fromLatin1(row.name) + QStringLiteral(".txt"), row.bytes));
        EXPECT_FALSE(shown.box.showsRichText());
        EXPECT_EQ(shown.box.Text(), kSlovak);
        ASSERT_TRUE(waitForIndex(shown.box));
        // The text has two LF-ended lines, and the final LF opens no third row.
        EXPECT_EQ(shown.box.plainTextView()->pagedText()->rowCount(), 2);
    }
}

// The .txt file begins like RTF but lacks the full signature, so it must stay plain text. Going
// from RTF to plain text has to empty the rich document, and going back to RTF has to drop the
// plain view's paged text.
TEST(RichTextBox, SwitchesBetweenRtfAndPlainTextAndAnEmptyNameEmptiesIt)
{
    fixtures::TempTree tree;
    const QString rtf = tree.file(QStringLiteral("a.rtf"), "{\\rtf1 rich}");
    const QString plain = tree.file(QStringLiteral("a.txt"), "{\\rt plain");
    ShownBox shown;
    shown.box.setFileName(rtf);
    shown.box.setFileName(plain);
    EXPECT_FALSE(shown.box.showsRichText());
    EXPECT_EQ(shown.box.Text(), QStringLiteral("{\\rt plain"));
    EXPECT_TRUE(shown.box.richTextView()->document().text.isEmpty());
    shown.box.setFileName(rtf);
    EXPECT_TRUE(shown.box.showsRichText());
    EXPECT_EQ(shown.box.Text(), QStringLiteral("rich"));
    EXPECT_EQ(shown.box.plainTextView()->pagedText(), nullptr);

    // An empty name clears the name, the text and the rich flag; the test expects no exception
    // from it.
    shown.box.setFileName(QString());
    EXPECT_TRUE(shown.box.FileName().isEmpty());
    EXPECT_TRUE(shown.box.Text().isEmpty());
    EXPECT_FALSE(shown.box.showsRichText());
}

TEST(RichTextBox, ABinaryFileShowsAsText)
{
    // The generator has a fixed seed, so every run writes the same 256 KiB of bytes, NULs among
    // them.
    std::mt19937 random(7);
    QByteArray bytes(qsizetype(256) * 1024, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    fixtures::TempTree tree;
    ShownBox shown;
    shown.box.setFileName(tree.file(QStringLiteral("program.bin"), bytes));
    const PlainTextView* view = shown.box.plainTextView();
    // Painting happens after setFileName returns, so the test polls while it processes events.
    QTRY_VERIFY(view->paintedRowCount() > 0);
    EXPECT_FALSE(shown.box.showsRichText());
    ASSERT_TRUE(waitForIndex(shown.box));
    EXPECT_GT(view->pagedText()->rowCount(), 1);
    // The NUL bytes stay in the text as NUL characters; they do not cut it short.
    EXPECT_TRUE(shown.box.Text().contains(QChar(u'\0')));
}

// name labels the row, path makes the file or folder to open inside the temporary tree, and number
// is the error number the load must throw.
struct ErrorRow {
    const char* name;
    std::function<QString(fixtures::TempTree&)> path;
    int number;
    /** The allocation of the load that fails, counted from 1; none when 0. */
    int failingAllocation = 0;
};

// A text file is shown first. Each failing load must throw a RuntimeError and leave that file's
// name and text in place.
TEST(RichTextBox, LoadErrorsKeepWhatWasShown)
{
    // For the two memory rows the file itself is valid, and only the counted allocation fails: the
    // first allocation of the plain load, the fourth of the RTF load.
    const ErrorRow rows[] = {
        { "missing file", [](fixtures::TempTree& tree) { return tree.path() + QStringLiteral("/missing.txt"); },
            FileNotFound },
        { "missing folder", [](fixtures::TempTree& tree) { return tree.path() + QStringLiteral("/none/a.txt"); },
            PathNotFound },
        { "a folder", [](fixtures::TempTree& tree) { return tree.folder(QStringLiteral("folder")); },
            PathFileAccessError },
        { "a FIFO",
            [](fixtures::TempTree& tree) {
                QString path = tree.path() + QStringLiteral("/fifo");
                // Opening a FIFO for reading waits for a writer, so the test can pass only if the
                // box turns the path away with an error.
                EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                return path;
            },
            PathFileAccessError },
        { "out of memory", [](fixtures::TempTree& tree) { return tree.file(QStringLiteral("a.txt"), "text"); },
            OutOfMemory, 1 },
        { "out of memory in RTF",
            [](fixtures::TempTree& tree) { return tree.file(QStringLiteral("a.rtf"), "{\\rtf1 text}"); }, OutOfMemory,
            4 },
    };
    fixtures::TempTree tree;
    const QString shownFile = tree.file(QStringLiteral("shown.txt"), "shown text");
    ShownBox shown;
    shown.box.setFileName(shownFile);
    for (const ErrorRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = row.path(tree);
        try {
            // Armed just before the call and cleared on both paths, so allocations made by the
            // test's own checks, and by later rows, are never failed.
            t_failingAllocation = row.failingAllocation;
            shown.box.setFileName(path);
            t_failingAllocation = 0;
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& error) {
            t_failingAllocation = 0;
            EXPECT_EQ(error.number(), row.number);
        }
        // A failed load must not have changed what the box showed before it.
        EXPECT_EQ(shown.box.FileName(), shownFile);
        EXPECT_EQ(shown.box.Text(), QStringLiteral("shown text"));
    }
}

TEST(RichTextBox, AnUnreadableFileIsPermissionDenied)
{
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("secret.txt"), "secret");
    // Mode 0 takes away read permission. access() then tells whether this process can still read
    // the file, which decides whether there is any refusal to test.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    if (::access(QFile::encodeName(path).constData(), R_OK) == 0)
        GTEST_SKIP() << "this process reads files whatever their permissions (root), so no refusal to test";
    // This box is never loaded before, so after the failed first load its name must still be
    // empty.
    RichTextBox box(nullptr);
    try {
        box.setFileName(path);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), PermissionDenied);
    }
    EXPECT_TRUE(box.FileName().isEmpty());
}

/** True when the image has pixels of more than one colour: something was drawn. */
bool hasDrawing(const QImage& image)
{
    // The top-left pixel is taken as the background, and every other pixel is compared with it. An
    // image of a single colour gives false.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

TEST(RichTextBox, ABigFileShowsItsFirstScreenWithoutLayingOutTheRest)
{
    // Two hundred thousand numbered lines, each with a tab and letters outside ASCII, so the first
    // and last rows can be checked word for word.
    constexpr int kLines = 200000;
    QByteArray bytes;
    for (int line = 1; line <= kLines; ++line)
        bytes.append("Riadok ").append(QByteArray::number(line)).append(" čučoriedky\tšťastie\n");
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("big.txt"), bytes);
    ShownBox shown;
    PlainTextView* view = shown.box.plainTextView();
    shown.box.setFileName(path);

    // The first screen must be painted before the index is complete; the full index is waited for
    // only afterwards.
    QTRY_VERIFY(view->paintedRowCount() > 0);
    const int visible = view->visibleRowCount();
    EXPECT_GT(visible, 10);
    EXPECT_EQ(view->firstPaintedRow(), 0);
    // visible + 1 allows for the partly shown row at the bottom; any more would mean rows outside
    // the viewport were painted.
    EXPECT_LE(view->paintedRowCount(), visible + 1);
    EXPECT_TRUE(hasDrawing(view->viewport()->grab().toImage()));
    EXPECT_EQ(view->paintedRows().front(), QStringLiteral("Riadok 1 čučoriedky\tšťastie"));
    ASSERT_TRUE(waitForIndex(shown.box));
    EXPECT_EQ(view->pagedText()->rowCount(), kLines);
    // The scroll bar counts in rows, so its maximum is the last possible top row. With 30 rows in
    // sight it would be 200000 - 30 = 199970. Setting it may lag behind the index, hence the
    // polling.
    QTRY_COMPARE(view->verticalScrollBar()->maximum(), kLines - visible);
    EXPECT_EQ(view->verticalScrollBar()->pageStep(), visible);
    // Plain text never fills the rich document.
    EXPECT_TRUE(shown.box.richTextView()->document().text.isEmpty());

    // End moves the top row at once, but the new rows may be painted later, so the painted-row
    // check that follows polls.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->firstVisibleRow(), kLines - visible);
    QTRY_COMPARE(view->firstPaintedRow(), kLines - visible);
    EXPECT_LE(view->paintedRowCount(), visible + 1);
    EXPECT_EQ(view->paintedRows().back(), QStringLiteral("Riadok 200000 čučoriedky\tšťastie"));
}

TEST(RichTextBox, PlainTextIsDrawnInTheControlsFont)
{
    ShownBox shown;
    const QFont font = mapFont(QStringLiteral("Fixedsys"), 9);
    // With no file loaded, the plain view already carries the family and the point size given to
    // the box.
    EXPECT_EQ(shown.box.plainTextView()->font().family(), font.family());
    EXPECT_EQ(shown.box.plainTextView()->font().pointSizeF(), font.pointSizeF());
}

/** Presses, drags and releases the left button over the view's text, from one row and column to another. */
void drag(PlainTextView* view, QPoint from, QPoint to)
{
    // Maps a row and column cell to viewport pixels. x is a 3-pixel offset, plus the column times
    // the advance of an M, plus 1 so the point lies inside the cell. y is the row times the line
    // spacing plus half a line height. For column 6 in a font whose M is 7 px wide, x = 3 + 42 + 1
    // = 46.
    const QFontMetricsF metrics(view->font());
    const auto point = [&](QPoint cell) {
        return QPointF(3 + cell.x() * metrics.horizontalAdvance(u'M') + 1,
            3 + cell.y() * view->fontMetrics().lineSpacing() + metrics.height() / 2);
    };
    // The events go to the viewport, the widget that takes mouse input in a scroll area, and
    // sendEvent delivers each one before it returns.
    QWidget* viewport = view->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, point(from), viewport->mapToGlobal(point(from)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    // The move names no changed button but reports the left one held, as during a drag.
    QMouseEvent move(
        QEvent::MouseMove, point(to), viewport->mapToGlobal(point(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, point(to), viewport->mapToGlobal(point(to)), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

TEST(PlainTextView, SelectsWithTheMouseAndCopies)
{
    fixtures::TempTree tree;
    // CR LF line ends and a leading tab, with no line end after the last line.
    auto file = std::make_shared<TextFile>(tree.file(QStringLiteral("a.txt"), "first line\r\n\tsecond\r\nthird"));
    file->detectEncoding();
    PlainTextView view(nullptr);
    view.setFont(mapFont(QStringLiteral("Fixedsys"), 9));
    view.resize(300, 200);
    view.show();
    view.setFile(file);

    // From column 6 of row 0 to column 10 of row 1. The tab reaches to column 8 here, so column 10
    // ends the selection before the c of "second", and the CR LF comes out as LF.
    drag(&view, QPoint(6, 0), QPoint(10, 1));
    EXPECT_EQ(view.selectedText(), QStringLiteral("line\n\tse"));

    // Key clicks only reach the view once it has focus.
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("first line\n\tsecond\nthird"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    // Copying runs in the background, so the clipboard is read only after copying() turns false.
    ASSERT_TRUE(QTest::qWaitFor([&view] { return !view.copying(); }));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first line\n\tsecond\nthird"));
}

// --- the rich view ----------------------------------------------------------------------------------

const char kStyledRtf[]
    = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Liberation Sans;}"
      "{\\f1\\froman\\fcharset238 Liberation Serif;}{\\f2\\fmodern DejaVu Sans Mono;}}"
      "{\\colortbl;\\red192\\green0\\blue0;\\red0\\green96\\blue0;\\red255\\green255\\blue0;}"
      "\\qc\\f0\\fs28 Nadpis {\\b tu\\'e8n\\'fd} a {\\i kurz\\'edva}\\par\\pard"
      "\\qr\\ri720\\sb240{\\f1\\fs20 \\cf1 \\'e8erven\\'e1 {\\highlight3 zv\\'fdraznen\\'e1} {\\ul "
      "pod\\'e8iarknut\\'e1}}\\par\\pard"
      "\\trowd\\cellx2000\\cellx4000 bunka 1\\cell bunka 2\\cell\\row"
      "{\\f2 k\\'f3d();\\line druh\\'fd riadok}\\par"
      "\\qj\\li720\\fi-360\\sa180 Dlh\\'fd odsek, ktor\\'fd sa zalom\\'ed na viac riadkov, lebo je \\'9airok\\'fd ako "
      "cel\\'e9 okno "
      "a e\\'9ate o nie\\'e8o viac, aby sa zalomil aspo\\'f2 dvakr\\'e1t v okne tejto ve\\'ebkosti.\\par\\pard"
      "{\\super 2} x {\\sub i} {\\strike pre\\'e8iarknut\\'e9}}";

/** The share of pixels in which two pictures of the same size differ. */
double differingShare(const QImage& first, const QImage& second)
{
    // Counts the pixels that differ and divides by the area of the first image; the caller has
    // checked that both sizes match. 300 differing pixels of 473 by 353 give about 0.0018.
    qint64 differing = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x)
            differing += first.pixel(x, y) != second.pixel(x, y);
    }
    return static_cast<double>(differing) / (first.width() * first.height());
}

TEST(RichTextView, LooksAsATextDocumentDrawsTheSameRtf)
{
    const QFont font = mapFont(QStringLiteral("Fixedsys"), 9);
    // The reference is a read-only text edit showing the same RTF, converted to a text document at
    // the view's horizontal DPI and given the same default font.
    QTextEdit reference;
    reference.setReadOnly(true);
    reference.resize(473, 353);
    RichTextView view(nullptr);
    QTextDocument* document = readRtf(kStyledRtf).toTextDocument(&reference, view.logicalDpiX());
    document->setDefaultFont(font);
    reference.setDocument(document);
    view.setFont(font);
    view.resize(473, 353);
    view.setDocument(readRtf(kStyledRtf));
    // Both widgets get black text on white, so colours from the theme cannot make the two images
    // differ.
    for (QWidget* widget : { static_cast<QWidget*>(&reference), static_cast<QWidget*>(&view) }) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        widget->setPalette(palette);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    }
    const QImage expected = reference.viewport()->grab().toImage();
    const QImage shown = view.viewport()->grab().toImage();
    ASSERT_EQ(shown.size(), expected.size());
    // Fewer than one pixel in a thousand may differ, and the view must have drawn something, so
    // two empty images cannot pass.
    EXPECT_LT(differingShare(shown, expected), 0.001);
    EXPECT_TRUE(hasDrawing(shown));
}

/** The left and right edges of what is drawn in the image, or (-1, -1) for nothing. */
std::pair<int, int> inkColumns(const QImage& image)
{
    // Scans column by column and stops at the first pixel in each column that differs from the
    // top-left one. left keeps the first such column and right the last. Ink only in columns 12
    // and 40 gives (12, 40).
    const QRgb background = image.pixel(0, 0);
    int left = -1;
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != background) {
                left = left < 0 ? x : left;
                right = x;
                break;
            }
        }
    }
    return { left, right };
}

/** What a view of size shows of an RTF document once it is on screen; a null image when it never shows. */
QImage shownRtf(const QByteArray& rtf, QSize size)
{
    // The view is destroyed when the function returns, so the image is grabbed here. A window that
    // is never exposed gives a null image, which every caller asserts against.
    RichTextView view(nullptr);
    view.resize(size);
    view.setDocument(readRtf(rtf));
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return {};
    return view.viewport()->grab().toImage();
}

TEST(RichTextView, SetsEachParagraphAsItsAlignmentSays)
{
    struct Row {
        const char* name;
        const char* rtf;
        std::function<bool(int left, int right, int width)> placed;
    };
    // Each predicate gets the ink's edges and the image width of a 300 by 80 view. Left text
    // starts within 10 px of the edge. Centred text has margins within 3 px of each other. Indents
    // wider than the view only require that the word still shows in the right half.
    const Row rows[] = {
        { "left by default", "{\\rtf1 Slovo\\par}", [](int left, int, int) { return left < 10; } },
        { "centred", "{\\rtf1 \\qc Slovo\\par}",
            [](int left, int right, int width) { return left > 50 && std::abs(left - (width - 1 - right)) <= 3; } },
        { "right", "{\\rtf1 \\qr Slovo\\par}",
            [](int left, int right, int width) { return left > 50 && width - right < 10; } },
        { "left again after \\pard", "{\\rtf1 \\qr\\pard Slovo\\par}", [](int left, int, int) { return left < 10; } },
        // An inch is 96 pixels here.
        { "indented an inch", "{\\rtf1 \\li1440 Slovo\\par}",
            [](int left, int, int) { return left >= 96 && left < 106; } },
        { "right, an inch from the right", "{\\rtf1 \\qr\\ri1440 Slovo\\par}",
            [](int, int right, int width) { return width - right > 96 && width - right < 106; } },
        { "a first line hanging back to the margin", "{\\rtf1 \\li1440\\fi-1440 Slovo\\par}",
            [](int left, int, int) { return left < 10; } },
        { "indents wider than the view leave it a quarter", "{\\rtf1 \\li14400\\ri14400 Slovo\\par}",
            [](int left, int right, int width) { return left > width / 2 && right < width; } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage shown = shownRtf(row.rtf, QSize(300, 80));
        ASSERT_FALSE(shown.isNull());
        // left stays -1 when the image holds no ink at all, which the next check rejects.
        const auto [left, right] = inkColumns(shown);
        ASSERT_GE(left, 0);
        EXPECT_TRUE(row.placed(left, right, shown.width())) << left << ".." << right << " of " << shown.width();
    }
}

TEST(RichTextView, ATabAfterAHangingBulletGoesToTheLeftIndent)
{
    // A bullet half an inch in, its text an inch in: 48 and 96 pixels here.
    const QImage shown = shownRtf("{\\rtf1 \\li1440\\fi-720 \\bullet\\tab Slovo\\par}", QSize(400, 80));
    ASSERT_FALSE(shown.isNull());
    const auto [bullet, end] = inkColumns(shown);
    EXPECT_GE(bullet, 48);
    EXPECT_LT(bullet, 58);
    // Ink is searched again from x = 70, past the bullet near 48 and short of 96, so the first ink
    // found is the word's; 70 is added back to get view coordinates.
    const auto [text, textEnd] = inkColumns(shown.copy(70, 0, shown.width() - 70, shown.height()));
    EXPECT_GE(text + 70, 96);
    EXPECT_LT(text + 70, 106);
}

TEST(RichTextView, SetsTextAtTheDocumentsTabStops)
{
    struct Row {
        const char* name;
        const char* rtf;
        std::function<bool(int left, int right)> placed; ///< where the ink after x = 40 lies
    };
    // Two inches are 192 pixels here.
    const Row rows[] = {
        { "a left stop", "{\\rtf1 \\tx2880 a\\tab bbb\\par}", [](int left, int) { return left >= 192 && left < 202; } },
        { "a right stop", "{\\rtf1 \\tqr\\tx2880 a\\tab bbb\\par}",
            [](int left, int right) { return left < 192 && right >= 186 && right < 200; } },
        { "a centred stop", "{\\rtf1 \\tqc\\tx2880 a\\tab bbbbbb\\par}",
            [](int left, int right) { return left < 192 && right > 196 && std::abs((left + right) / 2 - 196) < 6; } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage shown = shownRtf(row.rtf, QSize(400, 80));
        ASSERT_FALSE(shown.isNull());
        // Ink is searched from x = 40, so the a near the left edge drops out and only the text
        // after the tab counts. 40 is added back so each predicate works in view coordinates.
        const auto [left, right] = inkColumns(shown.copy(40, 0, shown.width() - 40, shown.height()));
        ASSERT_GE(left, 0);
        EXPECT_TRUE(row.placed(left + 40, right + 40)) << left + 40 << ".." << right + 40;
    }
}

TEST(RichTextView, DrawsTheBulletsOfSymbolFonts)
{
    // A system font may answer to "Symbol" and have no glyph for the bullet it stands for.
    for (const char* rtf : { "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\f1 \\'b7}}",
             "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Wingdings;}}{\\f1 \\'a7}}" }) {
        SCOPED_TRACE(rtf);
        // Each document is a single character in a symbol font; the test only requires that some
        // ink appears.
        const QImage shown = shownRtf(rtf, QSize(100, 60));
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(hasDrawing(shown));
    }
}

TEST(RichTextView, KeepsTheSpaceBeforeAndAfterParagraphs)
{
    // Returns the first image row holding a pixel unlike the top-left one, or -1 when the view
    // shows nothing.
    const auto firstInkRow = [](const QByteArray& rtf) {
        const QImage shown = shownRtf(rtf, QSize(300, 300));
        EXPECT_FALSE(shown.isNull());
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) != shown.pixel(0, 0))
                    return y;
            }
        }
        return -1;
    };
    // The top of the first line with no space before it, the baseline for both checks.
    const int plain = firstInkRow("{\\rtf1 a\\par b\\par}");
    ASSERT_GE(plain, 0);
    // An inch is 96 pixels here: before the first paragraph, and between two.
    EXPECT_EQ(firstInkRow("{\\rtf1 \\sb1440 a\\par}"), plain + 96);
    // The first paragraph in white, so that the second's ink comes first: the space after and before add up.
    const QByteArray white = "{\\rtf1{\\colortbl;\\red255\\green255\\blue255;}{\\cf1 a}";
    // The first paragraph is written in white and leaves no ink, so the first ink row is the top
    // of the second paragraph.
    const int second = firstInkRow(white + "\\par b\\par}");
    ASSERT_GT(second, plain);
    // Half an inch after the first paragraph plus half an inch before the second must move it a
    // whole 96 pixels, so the two spaces are added, not merged.
    EXPECT_EQ(firstInkRow(white + "\\sa720\\par\\pard\\sb720 b\\par}"), second + 96);
}

/** An RTF document of a shape that a whole-document layout takes minutes over. */
QByteArray rtfOfShape(bool oneParagraphOfRuns)
{
    // true gives one paragraph of 60,000 pairs of bold and italic groups, 120,000 runs in all;
    // false gives 500,000 one-letter paragraphs.
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < (oneParagraphOfRuns ? 60000 : 500000); ++i)
        rtf += oneParagraphOfRuns ? "{\\b a}{\\i b}" : "x\\par\n";
    return rtf + "}";
}

TEST(RichTextView, LaysOutOnlyWhatIsInSightWhateverTheDocumentsShape)
{
    for (const bool runs : { true, false }) {
        SCOPED_TRACE(runs ? "one paragraph of 120,000 runs" : "500,000 paragraphs");
        RichTextView view(nullptr);
        view.resize(473, 353);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The document is set after the window is exposed, and repaint() paints at once, so
        // paintedBlockCount() counts that very paint.
        view.setDocument(readRtf(rtfOfShape(runs)));
        view.viewport()->repaint();
        EXPECT_GT(view.blockCount(), 200);
        EXPECT_GE(view.paintedBlockCount(), 1);
        // Only a few blocks fit in 353 pixels: a handful for the one long paragraph, at most 40
        // one-line paragraphs.
        EXPECT_LE(view.paintedBlockCount(), runs ? 10 : 40);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        view.viewport()->repaint();
        // Ctrl+End must reach the very bottom, even though the blocks in between were never laid
        // out.
        EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
        EXPECT_LE(view.paintedBlockCount(), runs ? 10 : 40);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        view.viewport()->repaint();
        EXPECT_GE(view.paintedBlockCount(), 1);
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        // Select all must take the whole document, not only what has been laid out.
        EXPECT_EQ(view.selectedText().size(), view.document().plainText().size());
    }
}

TEST(RichTextBox, ALongRtfShowsItsFirstPartAtOnceAndTheWholeOnceRead)
{
    fixtures::TempTree tree;
    for (const bool runs : { true, false }) {
        SCOPED_TRACE(runs ? "one paragraph of runs" : "many paragraphs");
        const QByteArray rtf = rtfOfShape(runs);
        // The document must be longer than the part the box reads at once, or no background read
        // would follow.
        ASSERT_GT(rtf.size(), RichTextBox::rtfFirstPart);
        const QString path = tree.file(QStringLiteral("long.rtf"), rtf);
        ShownBox shown;
        shown.box.setFileName(path);
        const RichTextView& view = *shown.box.richTextView();
        ASSERT_TRUE(shown.box.readsRtf());
        const QString whole = readRtf(rtf).plainText();
        EXPECT_LT(shown.box.Text().size(), whole.size());
        // The first part is a prefix of the whole, compared without its last two characters.
        EXPECT_TRUE(whole.startsWith(shown.box.Text().left(shown.box.Text().size() - 2)));
        // Scrolled down a page: the same text stays at the top as the whole document arrives.
        QTest::keyClick(shown.box.richTextView(), Qt::Key_PageDown);
        // The text position at the top after Page Down must survive the whole document replacing
        // the first part.
        const qsizetype shownTop = view.topPosition();
        EXPECT_GT(shownTop, 0);
        // The background read gets up to 30 seconds to finish.
        ASSERT_TRUE(QTest::qWaitFor([&shown] { return !shown.box.readsRtf(); }, 30000));
        EXPECT_EQ(shown.box.Text(), whole);
        EXPECT_EQ(view.topPosition(), shownTop);
        // Another file stops the reading at once.
        shown.box.setFileName(path);
        ASSERT_TRUE(shown.box.readsRtf());
        shown.box.setFileName(tree.file(QStringLiteral("short.rtf"), "{\\rtf1 short}"));
        EXPECT_FALSE(shown.box.readsRtf());
        // Gives a late result of the stopped read time to arrive; the short file's text must still
        // be there afterwards.
        QTest::qWait(50);
        EXPECT_EQ(shown.box.Text(), QStringLiteral("short"));
    }
}

TEST(RichTextBox, AnRtfDocumentAboveTheBudgetKeepsItsFirstPartAndTellsOutOfMemory)
{
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("huge.rtf"), "{\\rtf1 ");
    // Text of zero bytes, more of it than the control keeps: the file is sparse.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), RichTextBox::rtfLimits.maxBytes / 2 + (1 << 20)), 0);
    ShownBox shown;
    shown.box.setFileName(path);
    ASSERT_TRUE(shown.box.readsRtf());
    // No error while the first part shows; the error comes only once the background read has
    // stopped.
    EXPECT_EQ(shown.box.rtfReadError(), 0);
    const QString firstPart = shown.box.Text();
    EXPECT_GT(firstPart.size(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return !shown.box.readsRtf(); }, 60000));
    EXPECT_EQ(shown.box.rtfReadError(), OutOfMemory);
    // The first part stays, never taken for the whole.
    EXPECT_EQ(shown.box.Text(), firstPart);
    EXPECT_EQ(shown.box.FileName(), path);
    // The next file starts afresh.
    shown.box.setFileName(tree.file(QStringLiteral("short.rtf"), "{\\rtf1 short}"));
    // Setting a new file clears the previous read's error.
    EXPECT_EQ(shown.box.rtfReadError(), 0);
}

} // namespace

TEST(RichTextBoxText, ALineSetByTheProgramShowsWhole)
{
    // A narrow control in a font that is not of fixed pitch, as the settings dialog has one.
    RichTextBox box { nullptr };
    // A narrow box in a font of variable pitch, with the text set directly, not from a file.
    box.setFont(mapFont(QStringLiteral("MS Sans Serif"), 8.25));
    box.resize(185, 177);
    const QString line = QStringLiteral("Informácie o vybranom skine");
    box.setText(line);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

    EXPECT_EQ(box.Text(), line);
    const QImage shown = box.grab().toImage();
    // The last word must be drawn: text pixels right of where the first three words end.
    const int wordsEnd = QFontMetrics(box.font()).horizontalAdvance(QStringLiteral("Informácie o vybranom")) + 4;
    bool lastWordDrawn = false;
    for (int y = 0; y < shown.height() && !lastWordDrawn; ++y) {
        for (int x = wordsEnd; x < shown.width() - 20 && !lastWordDrawn; ++x)
            lastWordDrawn = qGray(shown.pixel(x, y)) < 100;
    }
    bool wrapped = false;
    // Otherwise the last word may have wrapped: dark pixels from the third line down, in the left
    // 60 px of the upper half.
    for (int y = 2 * QFontMetrics(box.font()).lineSpacing(); y < shown.height() / 2 && !wrapped; ++y) {
        for (int x = 2; x < 60 && !wrapped; ++x)
            wrapped = qGray(shown.pixel(x, y)) < 100;
    }
    EXPECT_TRUE(lastWordDrawn || wrapped);
}
