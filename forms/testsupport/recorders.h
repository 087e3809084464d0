// SPDX-License-Identifier: MIT
// Seams of the runtime, replaced for the life of one test.
#pragma once

#include <functional>
#include <vector>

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
