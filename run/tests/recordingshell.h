// SPDX-License-Identifier: MIT
// Records the programs the finisher starts instead of starting them.
#pragma once

#include <vector>

#include "runtime/shell.h"

namespace run::fixtures {

class RecordingShell {
public:
    RecordingShell()
    {
        forms::setShellSeam([this](const forms::ShellCall& call) {
            calls.push_back(call);
            return 1000 + qint64(calls.size());
        });
    }
    ~RecordingShell() { forms::setShellSeam(nullptr); }
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    std::vector<forms::ShellCall> calls;
};

} // namespace run::fixtures
