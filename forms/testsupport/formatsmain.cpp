// SPDX-License-Identifier: MIT
// The main of the test programs of forms_formats alone: no runtime, one
// QGuiApplication for the fonts and pictures the readers' documents use.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "skipstatus.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return forms::fixtures::runAllTests();
}
