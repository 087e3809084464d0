// SPDX-License-Identifier: MIT
#pragma once

#include "browse/frmfullscreen.h"
#include "settings/frmnastavenia.h"
#include "shell/frmhlavne.h"
#include "shell/frmtajne.h"
#include "shell/frmuvod.h"
#include "windows/formref.h"

namespace viewer {

/** The viewer's forms, each a single instance made on first use. */
class Viewer {
public:
    Viewer();
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    /** Shows the start-up form, the splash window. */
    void start();

    forms::FormRef<frmHlavne> hlavne;
    forms::FormRef<frmUvod> uvod;
    forms::FormRef<frmFullScreen> fullScreen;
    forms::FormRef<frmNastavenia> nastavenia;
    forms::FormRef<frmTajne> tajne;
};

} // namespace viewer
