// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QSignalSpy>
#include <QTextEdit>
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

TEST(WebBrowserAddress, FilePathsBecomeFileUrlsAndUrlsStay)
{
    for (const AddressRow& row : kAddressRows) {
        SCOPED_TRACE(row.name);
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
    QSignalSpy started(web.view(), &QWebEngineView::loadStarted);
    QSignalSpy finished(web.view(), &QWebEngineView::loadFinished);
    web.Navigate(page);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(web.view()->title(), QStringLiteral("Start page"));
    EXPECT_EQ(web.LocationURL(), QUrl::fromLocalFile(page));

    const qsizetype loads = started.size();
    web.setVisible(false);
    web.setVisible(true);
    EXPECT_FALSE(started.wait(500));
    EXPECT_EQ(started.size(), loads);
}

TEST(WebBrowserComponent, LoadsAPageFromAFolderWhoseNameIsNotUtf8)
{
    fixtures::TempTree tree;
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

TEST(EmptyComponents, TheMediaPlayerAndTheTextViewStartEmpty)
{
    MediaPlayer player(nullptr);
    EXPECT_TRUE(player.FileName().isEmpty());
    EXPECT_FALSE(player.FullScreenMode());
    RichTextBox text(nullptr);
    EXPECT_TRUE(text.FileName().isEmpty());
    EXPECT_TRUE(text.Text().isEmpty());
    EXPECT_FALSE(text.showsRichText());
    EXPECT_EQ(text.plainTextView()->pagedText(), nullptr);
    EXPECT_TRUE(text.richTextView()->document().text.isEmpty());
}

} // namespace
