// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "components/mediaplayer.h"
#include "components/richtextbox.h"
#include "components/webbrowser.h"
#include "files/names.h"
#include "qtprinters.h"
#include "temptree.h"
#include "text/plaintextview.h"
#include "text/richtextview.h"

using namespace forms;

namespace {

struct AddressRow {
    const char* name;
    const char* address;
    const char* url;
};

const AddressRow kAddressRows[] = {
    { "a file path", "/opt/orbalux/Hlavne.htm", "file:///opt/orbalux/Hlavne.htm" },
    { "a root-folder path with a doubled separator", "//Hlavne.htm", "file:///Hlavne.htm" },
    { "a path with spaces and diacritics", "/home/ján/Moje stránky/a.htm",
        "file:///home/j%C3%A1n/Moje%20str%C3%A1nky/a.htm" },
    { "a folder whose name is not UTF-8", "/opt/\xe9tude \x9a/Hlavne.htm", "file:///opt/%E9tude%20%9A/Hlavne.htm" },
    { "an https address", "https://www.pelkar.sk/Data/Uvod.htm", "https://www.pelkar.sk/Data/Uvod.htm" },
    { "about:blank", "about:blank", "about:blank" },
};

// Every row runs in one test, and SCOPED_TRACE names the failing row by its label.
TEST(WebBrowserAddress, FilePathsBecomeFileUrlsAndUrlsStay)
{
    for (const AddressRow& row : kAddressRows) {
        SCOPED_TRACE(row.name);
        // The address goes through decodeName first, as a name read from disk would. Comparing
        // FullyEncoded strings makes the percent escapes part of the check, so each byte that is
        // not UTF-8 must come out as its own escape.
        EXPECT_EQ(urlForAddress(decodeName(row.address)).toString(QUrl::FullyEncoded), QString::fromLatin1(row.url));
    }
}

TEST(WebBrowserComponent, LoadsALocalPageAndShowingItAgainDoesNotReload)
{
    fixtures::TempTree tree;
    const QString page = tree.file(QStringLiteral("Hlavne.htm"), "<html><head><title>Start page</title></head></html>");
    WebBrowser web(nullptr);
    web.resize(489, 369);
    web.show();
    // The spy is set up before Navigate, so the hide-and-show check below compares against however
    // many loads the first navigation started.
    QSignalSpy started(web.view(), &QWebEngineView::loadStarted);
    QSignalSpy finished(web.view(), &QWebEngineView::loadFinished);
    web.Navigate(page);
    ASSERT_TRUE(finished.wait(30000));
    // The first argument of the first loadFinished emission is its ok flag.
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(web.view()->title(), QStringLiteral("Start page"));
    EXPECT_EQ(web.LocationURL(), QUrl::fromLocalFile(page));

    // Hiding and then showing the browser again must start no load. The 500 ms wait for
    // loadStarted has to time out, and the count has to stay where it was.
    const qsizetype loads = started.size();
    web.setVisible(false);
    web.setVisible(true);
    EXPECT_FALSE(started.wait(500));
    EXPECT_EQ(started.size(), loads);
}

struct PageRow {
    const char* name;
    void (*make)(const QByteArray& path);
};

// Each maker leaves something at the page path that is not a regular file. "nothing there" leaves
// the path absent. The link points at a device that never ends, so reading through it would never
// finish.
const PageRow kPagesThatAreNoFiles[] = {
    { "nothing there", [](const QByteArray&) {} },
    { "a FIFO", [](const QByteArray& path) { ::mkfifo(path.constData(), 0644); } },
    { "a link to an endless device", [](const QByteArray& path) { ::symlink("/dev/zero", path.constData()); } },
    { "a folder", [](const QByteArray& path) { ::mkdir(path.constData(), 0755); } },
};

TEST(WebBrowserComponent, APageThatIsNoRegularFileShowsAsAMissingOneWithoutBeingOpened)
{
    for (const PageRow& row : kPagesThatAreNoFiles) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh tree, so its path starts out empty.
        fixtures::TempTree tree;
        const QString page = tree.path() + QStringLiteral("/Hlavne.htm");
        // encodeName gives the bytes that the POSIX calls below take, including the maker and the
        // lstat and open checks.
        const QByteArray bytes = encodeName(page);
        row.make(bytes);
        WebBrowser web(nullptr);
        web.show();
        QSignalSpy finished(web.view(), &QWebEngineView::loadFinished);
        web.Navigate(page);
        ASSERT_TRUE(finished.wait(30000));
        // Every kind fails the load, since ok is false. Even so, LocationURL still reports the
        // file URL of the path that was asked for.
        EXPECT_FALSE(finished.first().first().toBool());
        EXPECT_EQ(web.LocationURL(), QUrl::fromLocalFile(page));
        // A FIFO nobody reads refuses a writer that will not wait: nothing ever opened it.
        struct stat info { };
        if (::lstat(bytes.constData(), &info) == 0 && S_ISFIFO(info.st_mode)) {
            // errno is cleared first, so the ENXIO check sees only what this open set.
            errno = 0;
            EXPECT_EQ(::open(bytes.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC), -1);
            EXPECT_EQ(errno, ENXIO);
        }
    }
}

TEST(WebBrowserComponent, LoadsAPageFromAFolderWhoseNameIsNotUtf8)
{
    fixtures::TempTree tree;
    // The folder is made from raw bytes because its name does not decode as UTF-8. fileWithRawName
    // then writes the page inside it and returns the QString that Navigate takes.
    const QByteArray folder = encodeName(tree.path()) + "/\xe9tude \x9a";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QString page
        = tree.fileWithRawName("\xe9tude \x9a/Hlavne.htm", "<html><head><title>Moja</title></head></html>");
    WebBrowser web(nullptr);
    web.show();
    QSignalSpy finished(web.view(), &QWebEngineView::loadFinished);
    web.Navigate(page);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(web.view()->title(), QStringLiteral("Moja"));
}

TEST(WebBrowserComponent, TheEngineStartedBehindAWindowHandsTheNextBrowserAPageThatLoadsWithNoHistory)
{
    fixtures::TempTree tree;
    const QString page = tree.file(QStringLiteral("Hlavne.htm"), "<html><head><title>Start page</title></head></html>");
    QWidget window;
    window.resize(100, 100);
    window.show();
    // warmUpOnceShown gets the window before it is exposed. The test then waits for exposure and
    // 100 ms more, to give the engine time to start.
    WebBrowser::warmUpOnceShown(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100);

    // Before any navigation, only a started page has a render process.
    WebBrowser web(nullptr);
    // renderProcessPid stays 0 while a page has no render process. A nonzero pid right after
    // construction, before any Navigate, shows that this browser took a page that had already
    // started.
    const auto renderProcess = [&web] { return web.view()->page()->renderProcessPid(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderProcess() != 0; }, 30000));
    const qint64 started = renderProcess();
    web.resize(489, 369);
    web.show();
    QSignalSpy finished(web.view(), &QWebEngineView::loadFinished);
    web.Navigate(page);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(web.view()->title(), QStringLiteral("Start page"));
    // The pid is the same after the load, so the navigation kept the handed-over page and did not
    // start a new process.
    EXPECT_EQ(renderProcess(), started);
    // There is one history entry and no back step, so the warm-up left no entry of its own.
    EXPECT_EQ(web.view()->history()->count(), 1);
    EXPECT_FALSE(web.view()->history()->canGoBack());

    // The page went to that browser: the next one starts as any other.
    WebBrowser second(nullptr);
    QTest::qWait(500);
    // The 500 ms wait gives any second warm-up time to appear. A pid of 0 means none was handed to
    // this browser.
    EXPECT_EQ(second.view()->page()->renderProcessPid(), 0);
}

TEST(EmptyComponents, TheMediaPlayerAndTheTextViewStartEmpty)
{
    MediaPlayer player(nullptr);
    EXPECT_TRUE(player.FileName().isEmpty());
    EXPECT_FALSE(player.FullScreenMode());
    RichTextBox text(nullptr);
    EXPECT_TRUE(text.FileName().isEmpty());
    EXPECT_TRUE(text.Text().isEmpty());
    EXPECT_FALSE(text.showsRichText());
    // A new RichTextBox holds no paged text in its plain view and an empty document in its rich
    // view.
    EXPECT_EQ(text.plainTextView()->pagedText(), nullptr);
    EXPECT_TRUE(text.richTextView()->document().text.isEmpty());
}

} // namespace
