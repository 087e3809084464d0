// SPDX-License-Identifier: MIT
#include <QApplication>

#include "finisher.h"
#include "runtime/startup.h"

// Prepares the process before QApplication is made and the application after it, then shows the
// finisher's first form and runs the event loop.
int main(int argc, char** argv)
{
    forms::prepareProcess();
    QApplication app(argc, argv);
    forms::prepareApplication(app, QStringLiteral("Pelkar Installer"));
    run::Finisher finisher;
    finisher.start();
    return forms::runEventLoop(app);
}
