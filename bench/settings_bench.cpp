// SPDX-License-Identifier: MIT
// What the skin's start costs in store reads: eighteen values read in one
// event handler, from a store of a few values and from one just under the
// 1 MB the store accepts, and the same reads outside a handler, where each
// reads the file. Run a Release build by hand: settings_bench
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "benchmain.h"
#include "runtime/events.h"
#include "settings/settings.h"

namespace {

const QString kApp = QStringLiteral("Bench\\Viewer");
constexpr int kSkinReads = 18;

QTemporaryDir& configFolder()
{
    static QTemporaryDir folder;
    return folder;
}

/** A store of the four viewer values, padded with a filler value to about fillerBytes. */
void writeStore(qint64 fillerBytes)
{
    QFile file(forms::settingsFile(kApp));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write("[Skin]\nVybraty=Main\n[Zlozky]\nObrazky=/p\nAudio=/a\nVideo=/v\n[Vypln]\nx=");
    file.write(QByteArray(fillerBytes, 'x'));
    file.write("\n");
}

void readSkinValues()
{
    for (int i = 0; i < kSkinReads; ++i)
        benchmark::DoNotOptimize(forms::GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty")));
}

void BM_SkinReadsInOneHandler(benchmark::State& state)
{
    writeStore(state.range(0));
    for (auto _ : state)
        forms::dispatch(readSkinValues);
}

void BM_SkinReadsEachReadingTheFile(benchmark::State& state)
{
    writeStore(state.range(0));
    for (auto _ : state)
        readSkinValues();
}

} // namespace

BENCHMARK(BM_SkinReadsInOneHandler)->Arg(0)->Arg(int64_t(1000) * 1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinReadsEachReadingTheFile)->Arg(0)->Arg(int64_t(1000) * 1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, QStringLiteral("Settings benchmark"), [] {
        qputenv("XDG_CONFIG_HOME", configFolder().path().toUtf8());
        QDir().mkpath(configFolder().path() + QStringLiteral("/Bench"));
    });
}
