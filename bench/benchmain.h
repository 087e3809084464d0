// SPDX-License-Identifier: MIT
// The common main of the benchmarks: a headless application, then Google Benchmark.
#pragma once

#include <functional>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>

#include "runtime/startup.h"

namespace bench {

/**
 * Runs the registered benchmarks inside an application titled title.
 * @param prepare runs once the application exists and the arguments are
 * understood (making sample files, starting a reference library)
 */
inline int runBenchmarks(int argc, char** argv, const QString& title, const std::function<void()>& prepare = {})
{
    // Headless unless told otherwise, so that runs compare.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    forms::prepareProcess();
    QApplication app(argc, argv);
    forms::prepareApplication(app, title);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (prepare)
        prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
