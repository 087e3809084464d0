// SPDX-License-Identifier: MIT
#include "runtime/startup.h"

#include <unistd.h>

#include <QApplication>
#include <QByteArray>

#include "accessibility/accessibility.h"
#include "media/backend.h"
#include "pictures/screenprofile.h"
#include "runtime/app.h"
#include "runtime/events.h"
#include "runtime/fonts.h"

namespace forms {

namespace {

void appendChromiumFlag(const char* flag)
{
    // Flags already in the variable are kept; a flag already present is not added again, so a
    // second call leaves the variable unchanged.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains(flag))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace

void chooseStartupEnvironment()
{
    // Effective user id 0 is root; the sandbox is switched off both through its variable and
    // through the Chromium flag.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        appendChromiumFlag("--no-sandbox");
    }
    // A platform the user set is left as it is; xcb is chosen only when both a Wayland display and
    // an X display are named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void prepareProcess()
{
    chooseStartupEnvironment();
    // Before anything in the process can start the multimedia backend, which reads the ranks once.
    setAsideUnsafeMediaElements();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void prepareApplication(QApplication& app, const QString& title)
{
    QApplication::setFont(defaultFont());
    App::setTitle(title);
    installAccessibility();
    // Programs end through End() or when their last window is unloaded.
    app.setQuitOnLastWindowClosed(true);
    followScreenProfile();
}

int runEventLoop(QApplication& app)
{
    // When End() already ran during start-up, exec() is never called and the exit code is 0.
    if (hasEnded())
        return 0;
    return app.exec();
}

} // namespace forms
