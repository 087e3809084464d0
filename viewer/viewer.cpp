// SPDX-License-Identifier: MIT
#include "viewer.h"

namespace viewer {

Viewer::Viewer()
    : hlavne([] { return new frmHlavne; })
    , uvod([this] { return new frmUvod([this] { hlavne.Show(); }); })
{
}

void Viewer::start()
{
    uvod.Show();
}

} // namespace viewer
