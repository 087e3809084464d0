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

/**
 * What a test expects of a box; only what is set is compared:
 * expectOneBox(boxes, ExpectedBox().prompt(text).buttons(vbCritical)).
 */
class ExpectedBox {
public:
    /** The whole prompt. */
    ExpectedBox& prompt(const QString& text) { return set(m_prompt, text); }
    /** How the prompt starts (a prompt that goes on with a path). */
    ExpectedBox& promptStart(const QString& text) { return set(m_promptStart, text); }
    /** A part the prompt holds somewhere; each call adds one. */
    ExpectedBox& promptContains(const QString& text)
    {
        m_promptParts.push_back(text);
        return *this;
    }
    ExpectedBox& buttons(int value) { return set(m_buttons, value); }
    ExpectedBox& title(const QString& text) { return set(m_title, text); }

private:
    template <typename T, typename V> ExpectedBox& set(std::optional<T>& field, const V& value)
    {
        field = value;
        return *this;
    }

    friend void expectOneBox(const RecordingMsgBox&, const ExpectedBox&, const char*, int);
    std::optional<QString> m_prompt;
    std::optional<QString> m_promptStart;
    std::vector<QString> m_promptParts;
    std::optional<int> m_buttons;
    std::optional<QString> m_title;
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
