// SPDX-License-Identifier: MIT
#include <QApplication>

#include "runtime/startup.h"
#include "viewer.h"

int main(int argc, char** argv)
{
    // Runs before the QApplication is constructed.
    forms::prepareProcess();
    QApplication app(argc, argv);
    forms::prepareApplication(app, QStringLiteral("Pelkar Orbalux 3.1"));
    viewer::Viewer viewer;
    viewer.start();
    // viewer is destroyed only after runEventLoop returns, so every form outlives the event loop.
    return forms::runEventLoop(app);
}
