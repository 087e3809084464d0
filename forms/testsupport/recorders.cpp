// SPDX-License-Identifier: MIT
#include "recorders.h"

#include <gtest/gtest.h>

namespace forms::fixtures {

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
    const ::testing::ScopedTrace trace(file, line, "expectOneBox");
    ASSERT_EQ(boxes.calls.size(), 1U);
    const MsgBoxCall& shown = boxes.calls.front();
    if (box.prompt)
        EXPECT_EQ(shown.prompt, *box.prompt);
    if (box.promptStart)
        EXPECT_TRUE(shown.prompt.startsWith(*box.promptStart)) << shown.prompt.toStdString();
    if (box.buttons)
        EXPECT_EQ(shown.buttons, *box.buttons);
    if (box.title)
        EXPECT_EQ(shown.title, *box.title);
}

RecordingEnd::RecordingEnd()
{
    resetEnded();
    setEndHook([this] { ++count; });
}

RecordingEnd::~RecordingEnd()
{
    setEndHook(nullptr);
    resetEnded();
}

} // namespace forms::fixtures
