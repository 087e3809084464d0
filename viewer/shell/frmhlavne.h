// SPDX-License-Identifier: MIT
#pragma once

#include "windows/form.h"

namespace viewer {

/** The main window: fixed, borderless 640 x 480, centred, in the taskbar. */
class frmHlavne : public forms::Form {
public:
    frmHlavne();
};

} // namespace viewer
