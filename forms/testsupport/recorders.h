// SPDX-License-Identifier: MIT
// Seams of the runtime, replaced for the life of one test.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "dialogs/msgbox.h"
#include "qtprinters.h"
#include "runtime/events.h"
#include "timers/clock.h"

namespace forms::fixtures {

/** Records every message box and answers at once; onShow runs while the "box is open". */
class RecordingMsgBox {
public:
    RecordingMsgBox();
    ~RecordingMsgBox();
    RecordingMsgBox(const RecordingMsgBox&) = delete;
    RecordingMsgBox& operator=(const RecordingMsgBox&) = delete;

    std::vector<MsgBoxCall> calls;
    int answer = vbOK;
    std::function<void(const MsgBoxCall&)> onShow;
};

/** What a test expects of a box; the fields left out are not compared. */
struct ExpectedBox {
    std::optional<QString> prompt; ///< the whole prompt
    std::optional<QString> promptStart; ///< or how it starts (a prompt that goes on with a path)
    std::optional<int> buttons;
    std::optional<QString> title;
};

/** Checks that exactly one box was shown and that it showed what `box` expects; failures name the caller's line. */
void expectOneBox(const RecordingMsgBox& boxes, const ExpectedBox& box, const char* file = __builtin_FILE(),
    int line = __builtin_LINE());

/** Records End() instead of closing the windows, and forgets it afterwards. */
class RecordingEnd {
public:
    RecordingEnd();
    ~RecordingEnd();
    RecordingEnd(const RecordingEnd&) = delete;
    RecordingEnd& operator=(const RecordingEnd&) = delete;

    int count = 0;
};

/** A hand-advanced clock installed for the timers armed while it lives. */
class ScopedManualClock : public ManualClock {
public:
    ScopedManualClock() { Clock::install(this); }
    ~ScopedManualClock() override { Clock::install(nullptr); }
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
};

} // namespace forms::fixtures
