// SPDX-License-Identifier: MIT
// The public test suites beside the repository (never copied into it): the
// test's target defines ORBALUX_CORPORA, their folder (forms/tests/CMakeLists.txt).
#pragma once

#include <QString>

namespace forms::fixtures {

/** The folder of one suite of the public corpora, such as "rtf" or "text". */
inline QString corpusFolder(const char* suite)
{
    return QStringLiteral(ORBALUX_CORPORA "/") + QLatin1String(suite);
}

} // namespace forms::fixtures
