// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace forms {

class RuntimeError;

/** An event procedure: no arguments, no result, as the program code writes them. */
using Handler = std::function<void()>;

/**
 * Runs one event procedure. A RuntimeError that escapes it goes to the
 * unhandled-error handler, and so does any other standard exception, as
 * error 7 (out of memory for std::bad_alloc, and for the rest, whose text
 * becomes the error's detail); nothing runs once End() was called. The
 * handler is one SettingsMoment: it reads each store file at most once.
 * @note Every event of every control goes through here.
 */
void dispatch(const Handler& handler);

/**
 * Decides what an error that escaped a handler does. The default is the
 * runtime's report, a message box with the number and description, then End().
 */
void setUnhandledErrorHandler(std::function<void(const RuntimeError&)> handler);
/** The runtime's own report of an unhandled error: the message box, then End(). */
void reportUnhandledError(const RuntimeError& error);

/** Ends the program at once: every window closes and no further event runs. */
void End();
/** True once End() was called; the dispatcher then refuses every event. */
bool hasEnded();
/**
 * Replaces what End() does after it marks the program ended (tests record it);
 * an empty function restores the default, which closes every window and quits.
 */
void setEndHook(std::function<void()> hook);
/** Forgets an earlier End(), for tests that run several scenarios in one process. */
void resetEnded();

} // namespace forms
