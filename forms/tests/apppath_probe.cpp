// SPDX-License-Identifier: MIT
// Prints the program folder's bytes: the runtime test copies this program
// into folders with awkward names and compares.
#include <cstdio>

#include <QCoreApplication>

#include "files/names.h"
#include "runtime/app.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray folder = forms::encodeName(forms::App::Path());
    std::fwrite(folder.constData(), 1, static_cast<size_t>(folder.size()), stdout);
    return 0;
}
