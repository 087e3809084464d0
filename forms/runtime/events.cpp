// SPDX-License-Identifier: MIT
#include "runtime/events.h"

#include <exception>
#include <new>

#include <QApplication>
#include <QWidget>

#include "dialogs/msgbox.h"
#include "errors/runtimeerror.h"
#include "runtime/app.h"
#include "settings/settings.h"

namespace forms {

namespace {

std::function<void(const RuntimeError&)>& unhandledHandler()
{
    static std::function<void(const RuntimeError&)> handler;
    return handler;
}

std::function<void()>& endHook()
{
    static std::function<void()> hook;
    return hook;
}

bool& ended()
{
    static bool value = false;
    return value;
}

void closeEverything()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(0);
}

} // namespace

namespace {

void reportEscaped(const RuntimeError& error)
{
    if (ended())
        return;
    if (unhandledHandler())
        unhandledHandler()(error);
    else
        reportUnhandledError(error);
}

} // namespace

void dispatch(const Handler& handler)
{
    if (ended() || !handler)
        return;
    // One handler is one moment: the values it reads come from one reading of the store.
    const SettingsMoment moment;
    try {
        handler();
    } catch (const RuntimeError& error) {
        reportEscaped(error);
    } catch (const std::bad_alloc&) {
        reportEscaped(RuntimeError(OutOfMemory));
    } catch (const std::exception& error) {
        // Any other failure of the standard library is reported the same way, never ends the program by itself.
        reportEscaped(RuntimeError(OutOfMemory, QString::fromLocal8Bit(error.what())));
    }
}

void setUnhandledErrorHandler(std::function<void(const RuntimeError&)> handler)
{
    unhandledHandler() = std::move(handler);
}

void reportUnhandledError(const RuntimeError& error)
{
    QString prompt = QStringLiteral("Run-time error '%1':\n\n%2").arg(error.number()).arg(error.description());
    // The detail names what failed (a component, a path), which the number alone does not.
    if (!error.detail().isEmpty())
        prompt += QLatin1Char('\n') + error.detail();
    MsgBox(prompt, vbCritical, App::Title());
    End();
}

void End()
{
    if (ended())
        return;
    ended() = true;
    if (endHook())
        endHook()();
    else
        closeEverything();
}

bool hasEnded()
{
    return ended();
}

void setEndHook(std::function<void()> hook)
{
    endHook() = std::move(hook);
}

void resetEnded()
{
    ended() = false;
}

} // namespace forms
