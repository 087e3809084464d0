// SPDX-License-Identifier: MIT
#include "viewer.h"

#include "errors/runtimeerror.h"
#include "runtime/events.h"

namespace viewer {

Viewer::Viewer()
    : hlavne([this] { return new frmHlavne(*this); })
    , uvod([this] { return new frmUvod([this] { hlavne.Show(); }); })
    , fullScreen([] { return new frmFullScreen; })
    , nastavenia([this] {
        return new frmNastavenia([this](const forms::RuntimeError& error) {
            // Never through hlavne.get(): that would load a new, hidden main window.
            if (frmHlavne* main = hlavne.peek())
                main->ChyboveHlasenia(error);
            else
                showErrorMessage(error);
        });
    })
    , tajne([] { return new frmTajne; })
{
    // The viewer never ends because a file or folder went away: an error no
    // handler trapped is reported like any other.
    forms::setUnhandledErrorHandler([this](const forms::RuntimeError& error) {
        if (hlavne.isLoaded())
            hlavne->ChyboveHlasenia(error);
        else
            forms::reportUnhandledError(error);
    });
}

Viewer::~Viewer()
{
    forms::setUnhandledErrorHandler(nullptr);
}

void Viewer::start()
{
    uvod.Show();
    // The web engine's first start is most of the wait for the start page: it starts while the splash is
    // up, once "Loading..." shows, so that holding the thread cannot hold back the splash's first timer.
    forms::WebBrowser::warmUpOnceShown(&uvod->Label1);
}

} // namespace viewer
