// SPDX-License-Identifier: MIT
// The main of every test program: the runtime's start-up rules, then one
// QApplication for all tests of the program.
#include <gtest/gtest.h>

#include <QApplication>

#include "runtime/startup.h"
#include "skipstatus.h"

int main(int argc, char** argv)
{
    forms::prepareProcess();
    QApplication app(argc, argv);
    forms::prepareApplication(app, QStringLiteral("Forms test"));
    ::testing::InitGoogleTest(&argc, argv);
    return forms::fixtures::runAllTests();
}
