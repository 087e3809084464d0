// SPDX-License-Identifier: MIT
// The text view with big files: reading and decoding 10 MB and 50 MB of
// text, measured side by side with setFileName up to the first screenful
// painted, and the RTF reader's throughput on a generated 1 MB document.
// Run a Release build by hand: text_bench [--benchmark_filter=...]
#include <chrono>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include "benchmain.h"
#include "components/richtextbox.h"
#include "files/posixfiles.h"
#include "paintwatch.h"
#include "runtime/fonts.h"
#include "text/plaintextview.h"
#include "text/rtfreader.h"
#include "text/textdecoding.h"

namespace {

using Clock = std::chrono::steady_clock;

// One mebibyte, so the 10 and 50 passed as arguments become 10485760 and 52428800 bytes.
constexpr qint64 kMegabyte = qint64 { 1024 } * 1024;

// --- the files ----------------------------------------------------------------------------------

/** Lines of Slovak prose with their diacritics, so that decoding is not pure ASCII. */
QByteArray textOfSize(qint64 size)
{
    // The three lines are appended in turn, chosen by line % 3.
    const QByteArray lines[] = {
        "Ľúbostná pieseň: ďateľ, čučoriedky, šťastie a zelené lúky pod horami.\n",
        "Žluťoučký kůň úpěl ďábelské ódy; the quick brown fox jumps over the lazy dog.\n",
        "\tRiadok s tabulátorom, číslami 0123456789 a interpunkciou (áno, naozaj).\n",
    };
    QByteArray text;
    // The loop may append one whole line past size, and the extra 128 bytes leave room for it
    // without growing the buffer.
    text.reserve(size + 128);
    for (qint64 line = 0; text.size() < size; ++line)
        text.append(lines[line % 3]);
    // Cut back to exactly size bytes, so the file's length matches the argument to the byte.
    text.truncate(size);
    return text;
}

QString textFile(qint64 megabytes)
{
    // Both are static: each size is written once per run and reused by every benchmark, and the
    // folder with its files goes at exit.
    static QTemporaryDir folder;
    static std::map<qint64, QString> files;
    // On a size's first call, operator[] inserts an empty string, which is what marks the file as
    // not written yet.
    QString& path = files[megabytes];
    if (path.isEmpty()) {
        path = folder.filePath(QStringLiteral("text-%1MB.txt").arg(megabytes));
        QFile file(path);
        // Any failure to open or write ends the run at once, since no measure would mean anything
        // without the file.
        if (!file.open(QIODevice::WriteOnly) || file.write(textOfSize(megabytes * kMegabyte)) < 0)
            qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

/** About 1 MB of RTF as a word processor writes it: formatting runs, code page and Unicode escapes. */
QByteArray rtfDocument()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}"
                     "{\\f1\\froman\\fcharset0 Times New Roman;}{\\f2\\fmodern\\fcharset238 Courier New;}}\n"
                     "{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;\\red0\\green96\\blue0;"
                     "\\red255\\green255\\blue0;}\n{\\*\\generator Orbalux bench;}\\viewkind4\\uc1\n";
    const QByteArray paragraph
        = "\\pard\\sa120\\f0\\fs22 Obyčajný text so slovami \\'9e\\'e1k, \\'9aed\\'fd a \\'e8ierny, potom "
          "{\\b tu\\'e8n\\'fd text} a {\\i kurz\\'edva}, {\\ul pod\\'e8iarknut\\'e9} a "
          "{\\cf2 \\'e8erven\\'e1 farba} s {\\highlight4 zv\\'fdraznen\\'edm}; Unicode \\u269?\\u357?\\u318? "
          "{\\f1\\fs24 Times \\'e9t\\'e9} {\\f2 k\\'f3d();}\\par\n";
    // Paragraphs are added until the size reaches 1 MB, so the document ends slightly over it,
    // plus the closing brace.
    while (rtf.size() < kMegabyte)
        rtf.append(paragraph);
    rtf.append("}\n");
    return rtf;
}

// --- the measures -------------------------------------------------------------------------------

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QString readAndDecode(const QString& path)
{
    forms::OpenFile file(path);
    return forms::decodeText(file.readAll());
}

/** The fastest of a few reads and decodes: what no viewer of the file can beat. */
double readAndDecodeSeconds(const QString& path)
{
    // Starting at 1e9 lets the first run always set best, and the minimum of five runs leaves out
    // slow outliers.
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(readAndDecode(path));
        best = std::min(best, secondsSince(start));
    }
    return best;
}

void BM_ReadAndDecode(benchmark::State& state)
{
    const QString path = textFile(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndDecode(path));
    // The byte count is iterations × megabytes × kMegabyte; for example, 3 runs of the 50 MB file
    // count 150 MB.
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMegabyte);
}

using bench::PaintWatch;

void BM_FirstScreen(benchmark::State& state)
{
    const QString path = textFile(state.range(0));
    forms::RichTextBox box(nullptr);
    // A fixed size and font keep the first screenful the same amount of text on every run.
    box.resize(473, 353);
    box.setFont(forms::mapFont(QStringLiteral("Fixedsys"), 9));
    box.show();
    // The paint from show() is handled before the watch is installed, so it cannot end the first
    // iteration's wait.
    QCoreApplication::processEvents();
    PaintWatch watch;
    box.plainTextView()->viewport()->installEventFilter(&watch);

    double total = 0;
    for (auto _ : state) {
        // The flag is cleared before each load, so the wait below ends only at a paint after this
        // setFileName.
        watch.painted = false;
        const Clock::time_point start = Clock::now();
        box.setFileName(path);
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double seconds = secondsSince(start);
        // Manual time, enabled on this benchmark's registration, makes this the iteration's time.
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // Measured after the loop, so its reads do not change what the iterations see.
    const double decode = readAndDecodeSeconds(path);
    state.counters["decode_ms"] = decode * 1000;
    // The mean first-screen time over the best decode; for example, 0.3 s against 0.2 s gives 1.5.
    state.counters["ratio"] = total / static_cast<double>(state.iterations()) / decode;
    state.counters["rows"] = static_cast<double>(box.plainTextView()->pagedText()->rowCount());
}

void BM_RtfRead(benchmark::State& state)
{
    const QByteArray rtf = rtfDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(forms::readRtf(rtf));
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void BM_RtfToTextDocument(benchmark::State& state)
{
    const QByteArray rtf = rtfDocument();
    for (auto _ : state) {
        // With no parent, the document is owned only by the unique_ptr and is deleted at the end
        // of each iteration.
        std::unique_ptr<QTextDocument> document(forms::readRtf(rtf).toTextDocument(nullptr));
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void fileSizes(benchmark::internal::Benchmark* benchmark)
{
    // The arguments are megabytes, which textFile turns into file sizes.
    benchmark->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadAndDecode)->Apply(fileSizes);
BENCHMARK(BM_FirstScreen)->Apply(fileSizes)->UseManualTime();
BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfToTextDocument)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, QStringLiteral("Text benchmark"));
}
