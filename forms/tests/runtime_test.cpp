// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

#include "files/names.h"
#include "runtime/app.h"
#include "runtime/background.h"
#include "runtime/startup.h"
#include "temptree.h"

using namespace forms;

namespace {

struct PathRow {
    const char* name;
    const char* given;
    const char* path;
};

const PathRow kPathRows[] = {
    { "a folder keeps no final separator", "/opt/orbalux/", "/opt/orbalux" },
    { "a plain folder stays as it is", "/opt/orbalux", "/opt/orbalux" },
    { "the root keeps its separator", "/", "/" },
};

TEST(AppPath, IsTheProgramFolderWithoutAFinalSeparatorExceptAtTheRoot)
{
    for (const PathRow& row : kPathRows) {
        SCOPED_TRACE(row.name);
        App::setPath(QString::fromLatin1(row.given));
        EXPECT_EQ(App::Path(), QString::fromLatin1(row.path));
    }
    App::setPath(QString());
    EXPECT_EQ(App::Path(), QCoreApplication::applicationDirPath());
}

/** Copies the probe program into folder (bytes) and returns what it prints: its program folder's bytes. */
QByteArray programFolderSeenFrom(const QByteArray& folder)
{
    QFile probe(QStringLiteral(APP_PATH_PROBE));
    // Either failure returns a text that cannot equal the folder, so the comparison fails; mkdir
    // also fails when the folder already exists, so each name is created once per tree.
    if (!probe.open(QIODevice::ReadOnly) || ::mkdir(folder.constData(), 0755) != 0)
        return "cannot set up";
    const QByteArray program = folder + "/probe";
    // Mode 0755 makes the copy executable, so the shell can start it below.
    const int fd = ::open(program.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    const QByteArray bytes = probe.readAll();
    // A short write counts as failure, since the number of bytes written must match the probe's
    // whole size.
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    // Started through the shell, as Qt's process class would hand on only the UTF-8 reading of the name.
    FILE* output = written ? ::popen(("'" + program + "'").constData(), "r") : nullptr;
    if (!output)
        return "cannot start";
    QByteArray seen;
    char buffer[4096];
    // Reads until fread returns 0 at end of output, appending each chunk so output longer than the
    // 4096-byte buffer is kept whole.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
        seen.append(buffer, qsizetype(got));
    ::pclose(output);
    return seen;
}

struct FolderNameRow {
    const char* name;
    const char* folder;
};

// These names are raw bytes and not all of them are valid UTF-8, so the test compares bytes rather
// than QString text.
const FolderNameRow kProgramFolders[] = {
    { "a Windows-1250 name", "Programy \x9a\xe9" },
    { "a UTF-8 name", "Programy \xc4\x8d" },
    { "a name with a line break", "Programy\nnov\xe9" },
};

TEST(AppPath, IsTheProgramFolderByteForByteWhateverItsName)
{
    fixtures::TempTree tree;
    for (const FolderNameRow& row : kProgramFolders) {
        SCOPED_TRACE(row.name);
        const QByteArray folder = encodeName(tree.path()) + '/' + row.folder;
        // The comparison is exact, so the probe must print the folder's bytes with nothing added
        // or re-encoded.
        EXPECT_EQ(programFolderSeenFrom(folder), folder);
    }
}

// Saves the listed environment variables before each test and restores them afterwards, so a test
// may set or remove them freely.
class StartupEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kNames)
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
    }
    void TearDown() override
    {
        // Whether a variable was set is kept apart from its value, so one that held an empty value
        // is put back as set instead of being removed.
        for (const auto& [name, value, wasSet] : m_saved) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

private:
    static constexpr const char* kNames[] = { "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY",
        "QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS" };
    std::vector<std::tuple<const char*, QByteArray, bool>> m_saved;
};

// With both display variables present and no platform chosen, xcb is expected; a platform already
// in QT_QPA_PLATFORM must be left alone.
TEST_F(StartupEnvironment, XIsPreferredWhereBothXAndWaylandArePresent)
{
    qunsetenv("QT_QPA_PLATFORM");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("DISPLAY", ":0");
    chooseStartupEnvironment();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));

    qputenv("QT_QPA_PLATFORM", "offscreen");
    chooseStartupEnvironment();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen")); // an explicit choice stands
}

TEST_F(StartupEnvironment, TheWebSandboxIsTurnedOffOnlyForRoot)
{
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    chooseStartupEnvironment();
    chooseStartupEnvironment(); // twice adds the flag once
    // The expected result depends on the effective user id, so the same test checks opposite
    // outcomes when run as root and otherwise.
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), root);
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), root ? QByteArray("--no-sandbox") : QByteArray());
}

} // namespace

TEST(ReleaseInBackground, FreesWhatItIsGivenOnceAndOffTheCallingThread)
{
    std::atomic<int> frees { 0 };
    std::thread::id freedOn;
    // The deleter records the thread it runs on and counts its calls; moving owned in leaves this
    // thread with no reference, so only the background release can free the int.
    auto owned = std::shared_ptr<int>(new int(7), [&](const int* value) {
        freedOn = std::this_thread::get_id();
        ++frees;
        delete value;
    });
    releaseInBackground(std::move(owned));
    // Waiting for Qt's global pool lets the free finish before frees and freedOn are read.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(frees.load(), 1);
    EXPECT_NE(freedOn, std::this_thread::get_id());
}
