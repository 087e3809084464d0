// SPDX-License-Identifier: MIT
#include "groupconverter.h"

#include "installpaths.h"

namespace run {

// Builds the converter's command line from the install paths: the menu installer with install
// --mode user on the installed desktop entry.
CommandLine groupConverter()
{
    return { QString::fromUtf8(installed::kMenuInstaller),
        { QStringLiteral("install"), QStringLiteral("--mode"), QStringLiteral("user"),
            QString::fromUtf8(installed::kDesktopEntry) } };
}

} // namespace run
