// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>

#include "runtime/app.h"
#include "runtime/startup.h"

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

class StartupEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kNames)
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
    }
    void TearDown() override
    {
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
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), root);
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), root ? QByteArray("--no-sandbox") : QByteArray());
}

} // namespace
