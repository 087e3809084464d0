// SPDX-License-Identifier: MIT
#pragma once

#include "controls/image.h"
#include "windows/form.h"

namespace viewer {

/**
 * The full-screen window: black, borderless, covering the whole screen, with
 * the picture at its top-left corner at its natural size. A click anywhere closes it.
 */
class frmFullScreen : public forms::Form {
public:
    frmFullScreen();

    forms::Image Obrazok { this };
};

} // namespace viewer
