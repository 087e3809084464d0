// SPDX-License-Identifier: MIT
// Texts of any size in the text control: the first screenful of a 10 MB
// and a 1 GB log and of a 4 GB sparse file, and of two RTF shapes that a
// whole-document layout freezes on; the memory the viewer grows by while a
// 1 GB log is indexed and after (PSS); the longest the event loop waits
// meanwhile; the index speed beside `wc -l` on the same file; the longest
// the event loop waits while a select-all copy of rows of a byte or two is
// read (goal: 50 ms at most). RTF shapes that once exhausted memory or froze
// the window (thousands of fonts and formats, tab stops, a gigabyte of
// formatting words), side by side: first screen, longest stall and peak
// memory against their goals. Beside a longest stall: the thread's own
// processor time in it, its time waiting for a processor, and the longest
// stall of the event loop with nothing to do, the machine's own share.
// Run a Release build by hand: bigtext_bench [--benchmark_filter=...]
// The files are made in $ORBALUX_BENCH_DIR (default: the temporary folder).
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include "benchmain.h"
#include "components/richtextbox.h"
#include "paintwatch.h"
#include "runtime/fonts.h"
#include "stallwatch.h"
#include "text/pagedtext.h"
#include "text/plaintextview.h"
#include "text/richtextview.h"
#include "text/textfile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr qint64 kMegabyte = qint64 { 1024 } * 1024;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QString benchFolder()
{
    const QString folder = qEnvironmentVariable("ORBALUX_BENCH_DIR", QDir::tempPath());
    return folder + QStringLiteral("/orbalux-bigtext");
}

/** A log of the given size, made once and kept for later runs. */
QString logFile(qint64 megabytes)
{
    QDir().mkpath(benchFolder());
    QString path = benchFolder() + QStringLiteral("/log-%1MB.txt").arg(megabytes);
    if (QFileInfo(path).size() == megabytes * kMegabyte)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block;
    for (int line = 0; block.size() < 4 * kMegabyte; ++line)
        block += QByteArrayLiteral("2026-12-14 01:02:03.456 INFO  [worker-") + QByteArray::number(line % 16)
            + "] request " + QByteArray::number(line) + " served in " + QByteArray::number(line % 997)
            + " ms; cesta /súbory/čučoriedky.txt\n";
    for (qint64 written = 0; written < megabytes * kMegabyte; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), megabytes * kMegabyte - written));
    return path;
}

QString sparseFile(qint64 megabytes)
{
    QDir().mkpath(benchFolder());
    QString path = benchFolder() + QStringLiteral("/sparse-%1MB.img").arg(megabytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(megabytes * kMegabyte))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

QString rtfFile(bool runs, int times)
{
    QDir().mkpath(benchFolder());
    QString path = benchFolder() + QStringLiteral("/%1-x%2.rtf").arg(runs ? "runs" : "paragraphs").arg(times);
    if (QFile::exists(path))
        return path;
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < (runs ? 60000 : 500000) * times; ++i)
        rtf += runs ? "{\\b a}{\\i b}" : "x\\par\n";
    rtf += "}";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

/** A file made once of a head, count pieces and a tail, and kept for later runs. */
QString madeRtf(const QString& name, const QByteArray& head, qint64 count,
    const std::function<QByteArray(qint64)>& piece, const QByteArray& tail)
{
    QDir().mkpath(benchFolder());
    QString path = benchFolder() + QLatin1Char('/') + name;
    if (QFile::exists(path))
        return path;
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block = head;
    for (qint64 i = 0; i < count; ++i) {
        block += piece(i);
        if (block.size() >= 4 * kMegabyte) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block + tail);
    file.close();
    if (!file.rename(path))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

/** The RTF shapes of BM_RtfShapes, by their number. */
QString rtfShape(int shape)
{
    switch (shape) {
    case 0:
    case 1: {
        // A font table of 10,000 or 100,000 fonts, a paragraph in each.
        const qint64 fonts = shape == 0 ? 10000 : 100000;
        QByteArray table = "{\\rtf1\\ansi{\\fonttbl";
        for (qint64 font = 0; font < fonts; ++font)
            table += "{\\f" + QByteArray::number(font) + "\\fswiss Font " + QByteArray::number(font) + ";}";
        return madeRtf(
            QStringLiteral("fonts-%1.rtf").arg(fonts), table + "}", fonts,
            [](qint64 i) {
                return "\\f" + QByteArray::number(i) + " Word in font " + QByteArray::number(i) + "\\par\n";
            },
            "}");
    }
    case 2: {
        // 131 sizes by 25 colours by bold and italic: 13,100 formats.
        QByteArray colours = "{\\rtf1\\ansi{\\colortbl;";
        for (int colour = 1; colour <= 25; ++colour)
            colours += "\\red" + QByteArray::number(colour * 10) + "\\green0\\blue0;";
        return madeRtf(
            QStringLiteral("combinations-13100.rtf"), colours + "}", 13100,
            [](qint64 i) {
                return "{\\fs" + QByteArray::number(16 + i / 100 * 2) + "\\cf" + QByteArray::number(i % 100 / 4) + "\\b"
                    + QByteArray::number(i % 2) + "\\i" + QByteArray::number(i / 2 % 2) + " word }";
            },
            "}");
    }
    case 3: {
        // 32 MiB of paragraphs alternating their alignment under 64 tab stops.
        QByteArray stops = "{\\rtf1\\ansi ";
        for (int stop = 1; stop <= 64; ++stop)
            stops += "\\tx" + QByteArray::number(stop * 100);
        const QByteArray pair = "\\qc a\\tab b\\par\\ql c\\tab d\\par\n";
        return madeRtf(
            QStringLiteral("tabstops-32MB.rtf"), stops, 32 * kMegabyte / pair.size(),
            [&pair](qint64) { return QByteArray(pair); }, "}");
    }
    case 4: {
        // A gigabyte of formatting words around a line of text.
        const QByteArray words = "\\b\\i\\ul\\fs30\\qc\\tx720\\b0\\i0\\ulnone\\fs24\\pard\n";
        return madeRtf(
            QStringLiteral("words-1GB.rtf"), "{\\rtf1\\ansi Formatting words only\\par ",
            1024 * kMegabyte / words.size(), [&words](qint64) { return QByteArray(words); }, "}");
    }
    default: {
        // 117 MB of paragraph marks, each after a letter.
        const QByteArray marks = "x\\par\n";
        return madeRtf(
            QStringLiteral("marks-117MB.rtf"), "{\\rtf1\\ansi ", qint64 { 117 } * 1000 * 1000 / marks.size(),
            [&marks](qint64) { return QByteArray(marks); }, "}");
    }
    }
}

/** A file of one short piece over and over, made once and kept for later runs. */
QString repeatedFile(const QString& name, const QByteArray& piece, qint64 megabytes)
{
    QDir().mkpath(benchFolder());
    QString path = benchFolder() + QLatin1Char('/') + name;
    if (QFileInfo(path).size() == megabytes * kMegabyte)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray block = piece.repeated(static_cast<qsizetype>(kMegabyte / piece.size()));
    for (qint64 written = 0; written < megabytes; ++written)
        file.write(block);
    return path;
}

/** The process's proportional set size in MiB: mapped pages shared with others counted in part. */
double pssMegabytes()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string key;
    while (rollup >> key) {
        if (key == "Pss:") {
            double kilobytes = 0;
            rollup >> kilobytes;
            return kilobytes / 1024;
        }
    }
    return 0;
}

using bench::PaintWatch;

/** The control as the main window has it. */
struct ShownBox {
    ShownBox()
    {
        box.resize(473, 353);
        box.setFont(forms::mapFont(QStringLiteral("Fixedsys"), 9));
        box.show();
        QCoreApplication::processEvents();
    }
    forms::RichTextBox box { nullptr };
};

/** Milliseconds from setFileName to the end of the first paint of the view that shows the file. */
double firstScreen(ShownBox& shown, const QString& path)
{
    PaintWatch watch;
    shown.box.plainTextView()->viewport()->installEventFilter(&watch);
    shown.box.richTextView()->viewport()->installEventFilter(&watch);
    const Clock::time_point start = Clock::now();
    shown.box.setFileName(path);
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double milliseconds = millisecondsSince(start);
    shown.box.setFileName(QString());
    return milliseconds;
}

void BM_PlainFirstScreen(benchmark::State& state)
{
    const qint64 megabytes = state.range(0);
    const QString path = state.range(1) != 0 ? sparseFile(megabytes) : logFile(megabytes);
    ShownBox shown;
    for (auto _ : state)
        state.SetIterationTime(firstScreen(shown, path) / 1000);
}

using bench::longestStallUntil;

/**
 * Milliseconds to the first screenful of an RTF document; then, while the
 * rest is read on the second thread and shown, the longest event-loop stall.
 */
void BM_RtfFirstScreen(benchmark::State& state)
{
    const QString path = rtfFile(state.range(0) != 0, static_cast<int>(state.range(1)));
    ShownBox shown;
    double longestStall = 0;
    for (auto _ : state) {
        PaintWatch watch;
        shown.box.richTextView()->viewport()->installEventFilter(&watch);
        const Clock::time_point start = Clock::now();
        shown.box.setFileName(path);
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.SetIterationTime(millisecondsSince(start) / 1000);
        longestStall = std::max(longestStall, longestStallUntil([&shown] { return !shown.box.readsRtf(); }));
        shown.box.setFileName(QString());
    }
    state.counters["file_mb"] = static_cast<double>(QFileInfo(path).size()) / kMegabyte;
    state.counters["idle_stall_ms"] = bench::idleStall();
    state.counters["longest_stall_ms"] = longestStall;
}

/** Milliseconds `wc -l` takes over a file, its output thrown away. */
double wcMilliseconds(const QString& path)
{
    QProcess wc;
    wc.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    wc.start(QStringLiteral("wc"), { QStringLiteral("-l"), path });
    wc.waitForFinished(-1);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

/**
 * Loads of a 1 GB log, medians: PSS growth at its peak while the index is
 * built and after, the longest gap between ticks of a 1 ms timer meanwhile,
 * and the index time beside `wc -l` on the same file (already in the page
 * cache), each load followed by `wc -l`.
 */
void BM_IndexOneGigabyte(benchmark::State& state)
{
    const QString path = logFile(1024);
    {
        // Into the page cache; the bytes themselves go nowhere.
        QProcess cat;
        cat.setStandardOutputFile(QProcess::nullDevice());
        cat.start(QStringLiteral("cat"), { path });
        cat.waitForFinished(-1);
    }
    std::map<std::string, std::vector<double>> figures;
    for (auto _ : state) {
        ShownBox shown;
        QCoreApplication::processEvents();
        const double before = pssMegabytes();
        double peak = before;
        double longestStall = 0;
        int tick = 0;
        Clock::time_point lastTick = Clock::now();
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, millisecondsSince(lastTick));
            lastTick = Clock::now();
            // Reading the figure walks the process's page tables: every 16th tick is often enough.
            if (++tick % 16 == 0)
                peak = std::max(peak, pssMegabytes());
        });
        const Clock::time_point start = Clock::now();
        ticks.start();
        lastTick = Clock::now();
        shown.box.setFileName(path);
        const forms::PagedText* text = shown.box.plainTextView()->pagedText();
        while (!text->progress().complete)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const double indexMs = millisecondsSince(start);
        ticks.stop();
        QCoreApplication::processEvents();
        state.SetIterationTime(indexMs / 1000);

        const double wcMs = wcMilliseconds(path);

        figures["pss_peak_growth_mb"].push_back(peak - before);
        figures["pss_after_growth_mb"].push_back(pssMegabytes() - before);
        figures["longest_stall_ms"].push_back(longestStall);
        figures["index_ms"].push_back(indexMs);
        figures["wc_l_ms"].push_back(wcMs);
        figures["speed_vs_wc"].push_back(wcMs / indexMs);
        figures["rows"].push_back(static_cast<double>(text->rowCount()));
    }
    // Medians of the iterations: a busy machine slows one of them now and then.
    for (auto& [name, values] : figures) {
        std::sort(values.begin(), values.end());
        state.counters[name] = values[values.size() / 2];
    }
}

/**
 * An RTF shape opened twice (the second time as a reopening): the first
 * screen in milliseconds; from the load until the whole document shows, the
 * longest event-loop stall and the peak PSS growth, beside its goal of four
 * times the file's size and 64 MB.
 */
void BM_RtfShapes(benchmark::State& state)
{
    const QString path = rtfShape(static_cast<int>(state.range(0)));
    const double fileMegabytes = static_cast<double>(QFileInfo(path).size()) / kMegabyte;
    state.SetLabel(QFileInfo(path).fileName().toStdString());
    ShownBox shown;
    double firstScreenMs = 0;
    bench::StallMeter stalls;
    double peakGrowth = 0;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        const double before = pssMegabytes();
        double peak = before;
        int tick = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            stalls.end();
            // Reading the figure walks the process's page tables: every 16th tick, its time no stall of the view.
            if (++tick % 16 == 0)
                peak = std::max(peak, pssMegabytes());
            stalls.restart();
        });
        PaintWatch watch;
        shown.box.richTextView()->viewport()->installEventFilter(&watch);
        ticks.start();
        const Clock::time_point start = Clock::now();
        stalls.restart();
        shown.box.setFileName(path);
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double screenMs = millisecondsSince(start);
        firstScreenMs = std::max(firstScreenMs, screenMs);
        while (shown.box.readsRtf())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        // The whole document painted.
        shown.box.richTextView()->viewport()->repaint();
        stalls.end();
        ticks.stop();
        peakGrowth = std::max(peakGrowth, std::max(peak, pssMegabytes()) - before);
        state.SetIterationTime(screenMs / 1000);
        state.counters["read_error"] = shown.box.rtfReadError();
        shown.box.setFileName(QString());
    }
    state.counters["file_mb"] = fileMegabytes;
    state.counters["first_screen_ms"] = firstScreenMs;
    state.counters["longest_stall_ms"] = stalls.longest().ms;
    state.counters["stall_cpu_ms"] = stalls.longest().cpuMs;
    state.counters["stall_queued_ms"] = stalls.longest().queuedMs;
    state.counters["pss_peak_growth_mb"] = peakGrowth;
    state.counters["idle_stall_ms"] = bench::idleStall();
    state.counters["pss_goal_mb"] = 4 * fileMegabytes + 64;
}

/**
 * Ctrl+A, Ctrl+C in the plain view of a file of one-character lines, of
 * bare line feeds and of carriage returns only: the copy's time to the
 * clipboard, and the longest event-loop stall meanwhile (goal: 50 ms at most).
 */
void BM_CopyStall(benchmark::State& state)
{
    const QString paths[] = {
        repeatedFile(QStringLiteral("one-character-lines-16MB.txt"), "x\n", 16),
        repeatedFile(QStringLiteral("line-feeds-16MB.txt"), "\n", 16),
        repeatedFile(QStringLiteral("carriage-returns-1024MB.txt"), "\r", 1024),
    };
    const QString& path = paths[state.range(0)];
    ShownBox shown;
    shown.box.setFileName(path);
    forms::PlainTextView* view = shown.box.plainTextView();
    bench::Stall longestStall;
    for (auto _ : state) {
        QApplication::clipboard()->clear();
        view->selectAll();
        const Clock::time_point start = Clock::now();
        view->copy();
        const bench::Stall stall = bench::longestStallOf([view] { return !view->copying(); });
        if (stall.ms > longestStall.ms)
            longestStall = stall;
        state.SetIterationTime(millisecondsSince(start) / 1000);
    }
    // The same wait with nothing copied: what the machine's other work costs the event loop meanwhile.
    state.counters["idle_stall_ms"] = bench::idleStall();
    state.counters["file_mb"] = static_cast<double>(QFileInfo(path).size()) / kMegabyte;
    state.counters["copied_mchars"] = static_cast<double>(QApplication::clipboard()->text().size()) / 1e6;
    state.counters["longest_stall_ms"] = longestStall.ms;
    state.counters["stall_cpu_ms"] = longestStall.cpuMs;
    state.counters["stall_queued_ms"] = longestStall.queuedMs;
}

BENCHMARK(BM_PlainFirstScreen)
    ->Args({ 10, 0 })
    ->Args({ 1024, 0 })
    ->Args({ 4096, 1 })
    ->ArgNames({ "MB", "sparse" })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_RtfFirstScreen)
    ->Args({ 1, 1 })
    ->Args({ 1, 10 })
    ->Args({ 0, 1 })
    ->Args({ 0, 10 })
    ->ArgNames({ "runs", "times" })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RtfShapes)
    ->DenseRange(0, 5)
    ->ArgNames({ "shape" })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_CopyStall)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("file")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_IndexOneGigabyte)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, QStringLiteral("Big text benchmark"));
}
