// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <csignal>

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "errors/runtimeerror.h"
#include "groupconverter.h"
#include "runtime/shell.h"
#include "temptree.h"
#include "waits.h"

using namespace forms;

namespace {

using fixtures::waitUntil;

// Tests that Shell starts a program directly with literal arguments and returns a positive process
// id without waiting. It also tests that Shell reports an unstartable program as FileNotFound with
// its path, and that the group converter's command line and the menu installer give the expected
// desktop entry. ThrowAwayHome redirects HOME and the XDG data and config folders, so the
// installer writes only into a temporary tree. isRunning sends signal 0, which checks that the
// process exists without affecting it.
bool isRunning(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

/** HOME and the XDG folders in a temporary tree for the life of a test, so nothing reaches the user's menu. */
class ThrowAwayHome {
public:
    ThrowAwayHome()
    {
        // Saves each variable's value and whether it was set, then redirects it, for example
        // XDG_DATA_HOME to <tree>/XDG_DATA_HOME.
        for (const char* name : kVariables) {
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
            qputenv(name, (m_tree.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
        }
    }
    ~ThrowAwayHome()
    {
        for (const auto& [name, value, wasSet] : m_saved) {
            // A variable that was unset before is removed rather than left empty, so later tests
            // see the environment unchanged.
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    ThrowAwayHome(const ThrowAwayHome&) = delete;
    ThrowAwayHome& operator=(const ThrowAwayHome&) = delete;

    QString dataHome() const { return QString::fromUtf8(qgetenv("XDG_DATA_HOME")); }

private:
    static constexpr const char* kVariables[] = { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME" };
    forms::fixtures::TempTree m_tree;
    std::vector<std::tuple<const char*, QByteArray, bool>> m_saved;
};

TEST(Shell, StartsTheProgramWithItsArgumentsAsTheyAreAndDoesNotWaitForIt)
{
    forms::fixtures::TempTree tree;
    // No shell sees the argument: its spaces, quotes and $(...) stay part of the name.
    const QString name = tree.path() + QStringLiteral("/a b;\"c\" $(touch x)");
    // Shell must return a positive process id. The file appears only once touch has run, hence the
    // wait below.
    const qint64 touched = Shell(QStringLiteral("/usr/bin/touch"), { name }, vbNormalFocus);
    EXPECT_GT(touched, 0);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(name); }));
    // x would exist only if a shell had expanded $(touch x).
    EXPECT_FALSE(QFileInfo::exists(tree.path() + QStringLiteral("/x")));

    const qint64 sleeping = Shell(QStringLiteral("/bin/sleep"), { QStringLiteral("30") });
    ASSERT_GT(sleeping, 0);
    // sleep 30 is still running when checked, which shows that Shell returned without waiting. It
    // is then killed so it does not outlive the test.
    EXPECT_TRUE(isRunning(sleeping));
    ::kill(static_cast<pid_t>(sleeping), SIGTERM);
}

TEST(Shell, AProgramThatCannotBeStartedIsFileNotFound)
{
    forms::fixtures::TempTree tree;
    // Three ways a program path can fail to start: it is absent, a plain file, or a folder.
    const struct {
        const char* name;
        QString program;
    } rows[] = {
        { "missing", tree.path() + QStringLiteral("/missing") },
        { "not executable", tree.file(QStringLiteral("plain.txt"), "#!/bin/sh\n") },
        { "a folder", tree.folder(QStringLiteral("folder")) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            Shell(row.program, {}, vbNormalFocus);
            // This is reached only when Shell returned instead of throwing.
            ADD_FAILURE() << "started";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), FileNotFound);
            // The detail carries the program path exactly as it was passed.
            EXPECT_EQ(error.detail(), row.program);
        }
    }
}

TEST(GroupConverter, IsTheMenuInstallerInUserModeOnTheInstalledDesktopEntry)
{
    const run::CommandLine converter = run::groupConverter();
    EXPECT_EQ(converter.program, QStringLiteral(ORBALUX_MENU_INSTALLER));
    EXPECT_EQ(converter.arguments,
        QStringList({ QStringLiteral("install"), QStringLiteral("--mode"), QStringLiteral("user"),
            QStringLiteral(ORBALUX_INSTALL_PREFIX "/lib/orbalux/pelkar-orbalux.desktop") }));

    QFile installed(QStringLiteral(ORBALUX_INSTALLED_ENTRY_SOURCE));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const QByteArray entry = installed.readAll();
    // The shipped entry's Exec line must quote the installed viewer path.
    EXPECT_TRUE(entry.contains("\nExec=\"" ORBALUX_INSTALL_PREFIX "/bin/orbalux-viewer\"\n"));
    EXPECT_TRUE(entry.contains("\nIcon=pelkar-orbalux\n"));
}

TEST(GroupConverter, TheMenuInstallerPutsTheProgramFoldersEntryIntoTheUsersMenu)
{
    ThrowAwayHome home;
    const QString entry = QStringLiteral(ORBALUX_PROGRAM_DIR "/pelkar-orbalux.desktop");
    const qint64 installer = Shell(QStringLiteral(ORBALUX_MENU_INSTALLER),
        { QStringLiteral("install"), QStringLiteral("--mode"), QStringLiteral("user"), entry }, vbNormalFocus);
    // Finished before the throw-away home goes, so that nothing is written after it.
    ASSERT_TRUE(waitUntil([&] { return !isRunning(installer); }));

    const QString installed = home.dataHome() + QStringLiteral("/applications/pelkar-orbalux.desktop");
    // size() is 0 for a missing file, so this checks existence and content together.
    ASSERT_TRUE(QFileInfo(installed).size() > 0);
    QFile file(installed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.contains("\nName=Pelkar Orbalux\n"));
    EXPECT_TRUE(content.contains("\nExec=\"" ORBALUX_PROGRAM_DIR "/viewer\"\n"));
    EXPECT_TRUE(content.contains("\nType=Application\n"));
}

} // namespace
