// SPDX-License-Identifier: MIT
#pragma once

#include "controls/image.h"
#include "windows/form.h"

namespace viewer {

/** The secret window: a photograph in a resizable frame without control box; a click on it closes it. */
class frmTajne : public forms::Form {
public:
    frmTajne();

    forms::Image Zena1 { this };
};

} // namespace viewer
