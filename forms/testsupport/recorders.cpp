// SPDX-License-Identifier: MIT
#include "recorders.h"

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
