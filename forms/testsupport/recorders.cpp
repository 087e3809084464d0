// SPDX-License-Identifier: MIT
#include "recorders.h"

#include <gtest/gtest.h>

namespace forms::fixtures {

// The seam lambda captures this, which is why the destructor must clear it. Each call is stored
// before onShow runs, so onShow already sees it in calls; the box then returns answer.
RecordingMsgBox::RecordingMsgBox()
{
    setMsgBoxSeam([this](const MsgBoxCall& call) {
        calls.push_back(call);
        if (onShow)
            onShow(call);
        return answer;
    });
}

RecordingMsgBox::~RecordingMsgBox()
{
    setMsgBoxSeam(nullptr);
}

void expectOneBox(const RecordingMsgBox& boxes, const ExpectedBox& box, const char* file, int line)
{
    // The trace tags each failure below with the caller's file and line, which the header's
    // defaults fill in at the call site.
    const ::testing::ScopedTrace trace(file, line, "expectOneBox");
    // ASSERT_EQ returns from this function on failure, so front() is never read from an empty
    // list.
    ASSERT_EQ(boxes.calls.size(), 1U);
    const MsgBoxCall& shown = boxes.calls.front();
    if (box.m_prompt) {
        EXPECT_EQ(shown.prompt, *box.m_prompt);
    }
    if (box.m_promptStart) {
        EXPECT_TRUE(shown.prompt.startsWith(*box.m_promptStart)) << shown.prompt.toStdString();
    }
    for (const QString& part : box.m_promptParts) {
        EXPECT_TRUE(shown.prompt.contains(part)) << part.toStdString() << " not in " << shown.prompt.toStdString();
    }
    if (box.m_buttons) {
        EXPECT_EQ(shown.buttons, *box.m_buttons);
    }
    if (box.m_title) {
        EXPECT_EQ(shown.title, *box.m_title);
    }
}

RecordingEnd::RecordingEnd()
{
    // resetEnded runs before the hook is set here and after it is removed in the destructor, so a
    // test starts and leaves with it reset.
    resetEnded();
    setEndHook([this] { ++count; });
}

RecordingEnd::~RecordingEnd()
{
    setEndHook(nullptr);
    resetEnded();
}

} // namespace forms::fixtures
