// SPDX-License-Identifier: MIT
// Filling a file list box from folders of 1,000 to 100,000 files, measured
// side by side with a bare readdir + fnmatch loop over the same folder; and
// how long the event loop waits at most while a shown list of 100,000 or
// 1,000,000 files sorts the rest after its first rows.
// Run a Release build by hand: filelist_bench [--benchmark_filter=...]
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "benchmain.h"
#include "files/recentfolders.h"
#include "lists/dirlistbox.h"
#include "lists/filelistbox.h"
#include "lists/filelistmodel.h"
#include "stallwatch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<const char*, 27> kPictureWildcards = { "*.bmp", "*.jpg", "*.jpeg", "*.gif", "*.ico", "*.cur",
    "*.ani", "*.jfif", "*.pcx", "*.bif", "*.ss2", "*.icl", "*.tif", "*.png", "*.pcd", "*.tga", "*.jpe", "*.mac",
    "*.pntg", "*.psd", "*.pct", "*.pic", "*.pict", "*.qti", "*.qtif", "*.drw", "*.drt" };

const QString kPicturePattern = QStringLiteral(
    "*.bmp;*.jpg;*.jpeg;*.gif;*.ico;*.cur;*.ani;*.jfif;*.pcx;*.bif;*.ss2;*.icl;*.tif;*.png;*.pcd;*.tga;*.jpe;"
    "*.mac;*.pntg;*.psd;*.pct;*.pic;*.pict;*.qti;*.qtif;*.drw;*.drt");

// --- the folders --------------------------------------------------------------------------------

constexpr std::array<const char*, 14> kOtherExtensions
    = { "txt", "pdf", "mp3", "docx", "zip", "html", "avi", "xml", "nfo", "wav", "mkv", "odt", "7z", "tar.gz" };

constexpr std::array<const char*, 24> kAsciiWords = { "holiday", "Family", "beach", "mountains", "party", "sunset",
    "chata", "Chalupa", "winter", "spring", "scan", "Album", "wallpaper", "screenshot", "final", "draft", "copy",
    "backup", "Tatry", "more", "hrad", "Vylet", "cesta", "rodina" };

// UTF-8 Slovak words, and a few raw Windows-1250 names as old disks wrote them.
constexpr std::array<const char*, 12> kAccentedWords
    = { "\xC5\xA1kola", "\xC4\x8Cierna voda", "ve\xC4\xBEk\xC3\xA1 noc", "\xC5\xBDilina", "d\xC3\xB4m",
          "Vianoce u babky", "Dovolenka \xC5\xA0trbsk\xC3\xA9 Pleso", "\xC3\xA1no", "ko\xC5\xA1\xC3\xADk",
          "rie\xC4\x8Dica", "\x8Akola", "\xC8ierna p\xE4tka" };

/**
 * A name as people and cameras make them: about 60 % pictures with their
 * extension in mixed case, 2 % hidden, some 6 % not ASCII and a few of
 * those not even UTF-8.
 */
class NameMaker {
public:
    std::string operator()(int serial)
    {
        std::string name = stem(serial);
        name += '.';
        name += percent() < 60 ? mixedCase(kPictureWildcards[pick(kPictureWildcards.size())] + 2)
                               : std::string(kOtherExtensions[pick(kOtherExtensions.size())]);
        return name;
    }

private:
    std::string stem(int serial)
    {
        const int kind = percent();
        if (kind < 30)
            return (pick(2) == 0 ? "IMG_" : "DSC0") + std::to_string(1000 + serial);
        std::string stem = percent() < 10 ? kAccentedWords[pick(kAccentedWords.size())] : words();
        if (kind < 32)
            stem.insert(0, ".");
        constexpr std::array<const char*, 4> kJoins = { " ", "_", "-", " (" };
        const char* join = kJoins[pick(kJoins.size())];
        stem += join + std::to_string(serial) + (std::string(join) == " (" ? ")" : "");
        return stem;
    }

    std::string words()
    {
        std::string text = kAsciiWords[pick(kAsciiWords.size())];
        const int more = static_cast<int>(pick(4));
        for (int word = 0; word < more; ++word) {
            text += " _-."[pick(4)];
            text += kAsciiWords[pick(kAsciiWords.size())];
        }
        return text;
    }

    std::string mixedCase(std::string text)
    {
        const std::size_t style = pick(3);
        for (char& letter : text) {
            if (style == 0 || (style == 2 && pick(2) == 0))
                letter = static_cast<char>(letter - 'a' + 'A');
        }
        return text;
    }

    std::size_t pick(std::size_t count) { return static_cast<std::size_t>(m_random() % count); }
    int percent() { return static_cast<int>(pick(100)); }

    std::mt19937 m_random { 20240601 };
};

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

/** The benchmark's folders, made once per run and removed at its end. */
class Folders {
public:
    static Folders& instance()
    {
        static Folders folders;
        return folders;
    }

    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    ~Folders()
    {
        // Byte by byte: Qt's own removal cannot reach names that are not UTF-8.
        ::nftw(QFile::encodeName(m_root.path()).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    /** A folder of count files, made the first time it is asked for. */
    const QByteArray& of(int count)
    {
        auto found = m_made.find(count);
        if (found == m_made.end())
            found = m_made.emplace(count, make(count)).first;
        return found->second;
    }

    /** A folder of count subfolders named as the files are, made the first time it is asked for. */
    const QByteArray& ofFolders(int count)
    {
        auto found = m_madeFolders.find(count);
        if (found == m_madeFolders.end())
            found = m_madeFolders.emplace(count, makeFolders(count)).first;
        return found->second;
    }

    const QByteArray& empty()
    {
        if (m_empty.isEmpty())
            m_empty = make(0);
        return m_empty;
    }

private:
    Folders() = default;

    QByteArray make(int count) const
    {
        QByteArray folder = QFile::encodeName(m_root.path()) + "/files" + QByteArray::number(count);
        ::mkdir(folder.constData(), 0700);
        NameMaker makeName;
        for (int serial = 0; serial < count; ++serial) {
            const std::string path = folder.toStdString() + '/' + makeName(serial);
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
        }
        return folder;
    }

    QByteArray makeFolders(int count) const
    {
        QByteArray folder = QFile::encodeName(m_root.path()) + "/folders" + QByteArray::number(count);
        ::mkdir(folder.constData(), 0700);
        NameMaker makeName;
        for (int serial = 0; serial < count; ++serial)
            ::mkdir((folder.toStdString() + '/' + makeName(serial)).c_str(), 0700);
        return folder;
    }

    QTemporaryDir m_root;
    std::map<int, QByteArray> m_made;
    std::map<int, QByteArray> m_madeFolders;
    QByteArray m_empty;
};

// --- the bare loops -----------------------------------------------------------------------------

/**
 * The "C" locale for the calling thread while it lives. Qt runs the process
 * in a UTF-8 locale, where glibc's fnmatch turns every name into wide
 * characters and is several times slower; in "C" it compares bytes, which
 * for "*.ext" wildcards decides the same, so the baseline is the fast loop.
 */
class CLocale {
public:
    CLocale()
        : m_locale(::newlocale(LC_ALL_MASK, "C", nullptr))
        , m_previous(::uselocale(m_locale))
    {
    }
    ~CLocale()
    {
        ::uselocale(m_previous);
        ::freelocale(m_locale);
    }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

private:
    locale_t m_locale;
    locale_t m_previous;
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

template <class OnEntry> void forEachEntry(const QByteArray& folder, OnEntry onEntry)
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.constData()));
    while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr)
        onEntry(entry->d_name);
}

/** readdir, each name against each picture wildcard until one matches. */
int fnmatchLoop(const QByteArray& folder)
{
    const CLocale bytewise;
    int matched = 0;
    forEachEntry(folder, [&](const char* name) {
        for (const char* wildcard : kPictureWildcards) {
            if (::fnmatch(wildcard, name, FNM_CASEFOLD) == 0) {
                ++matched;
                break;
            }
        }
    });
    return matched;
}

int readdirLoop(const QByteArray& folder)
{
    int entries = 0;
    forEachEntry(folder, [&](const char*) { ++entries; });
    return entries;
}

/** Every run reads the folder from the disk, as after a change, not from the last run's read. */
void forgetRecentReads()
{
    forms::RecentFolders::instance().clear();
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// --- the benchmarks -----------------------------------------------------------------------------

void BM_ReaddirFnmatch(benchmark::State& state)
{
    const QByteArray& folder = Folders::instance().of(static_cast<int>(state.range(0)));
    int matched = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(matched = fnmatchLoop(folder));
    state.counters["matched"] = matched;
}

void BM_Readdir(benchmark::State& state)
{
    const QByteArray& folder = Folders::instance().of(static_cast<int>(state.range(0)));
    int entries = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(entries = readdirLoop(folder));
    state.counters["entries"] = entries;
}

/** The whole fill of a hidden list, each run beside one run of the bare fnmatch loop. */
void BM_SetPath(benchmark::State& state)
{
    const QByteArray& folder = Folders::instance().of(static_cast<int>(state.range(0)));
    const QString path = QFile::decodeName(folder);
    forms::FileListBox list(nullptr);
    list.setPath(QFile::decodeName(Folders::instance().empty()));
    list.setPattern(kPicturePattern);
    double listing = 0;
    double baseline = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(fnmatchLoop(folder));
        baseline += secondsSince(start);
        forgetRecentReads();
        start = Clock::now();
        list.setPath(path);
        // A row in the middle: the whole list sorted, not only the rows a shown list paints first.
        benchmark::DoNotOptimize(list.List(list.ListCount() / 2));
        const double seconds = secondsSince(start);
        listing += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["listed"] = list.ListCount();
    state.counters["fnmatch_ms"] = 1000 * baseline / static_cast<double>(state.iterations());
    state.counters["ratio_to_fnmatch"] = listing / baseline;
}

/** Records when a widget is next painted. */
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }

    void arm() { m_paintedAt.reset(); }
    bool painted() const { return m_paintedAt.has_value(); }
    Clock::time_point paintedAt() const { return *m_paintedAt; }

    /** Runs the event loop until the widget was painted, for at most a few seconds. */
    bool waitForPaint()
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        while (!painted() && Clock::now() < deadline)
            QCoreApplication::processEvents();
        return painted();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_paintedAt)
            m_paintedAt = Clock::now();
        return QObject::eventFilter(watched, event);
    }

private:
    std::optional<Clock::time_point> m_paintedAt;
};

long peakResidentKilobytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/** From setting Path on a shown list to the first paint of its entries. */
template <class List> void firstPaint(benchmark::State& state, const QString& path)
{
    const QString empty = QFile::decodeName(Folders::instance().empty());
    QWidget window;
    window.resize(240, 400);
    List list(&window);
    list.setGeometry(8, 40, 200, 318);
    list.setPath(empty);
    if constexpr (std::is_same_v<List, forms::FileListBox>)
        list.setPattern(kPicturePattern);
    PaintWatch watch(list.viewport());
    window.show();
    const long peakBefore = peakResidentKilobytes();
    for (auto _ : state) {
        watch.arm();
        list.setPath(empty);
        if (!watch.waitForPaint()) {
            state.SkipWithError("the list was never painted");
            break;
        }
        watch.arm();
        forgetRecentReads();
        const Clock::time_point start = Clock::now();
        list.setPath(path);
        if (!watch.waitForPaint()) {
            state.SkipWithError("the list was never painted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(watch.paintedAt() - start).count());
    }
    state.counters["listed"] = list.ListCount();
    state.counters["peak_growth_mb"] = double(peakResidentKilobytes() - peakBefore) / 1024;
}

void BM_FirstPaint(benchmark::State& state)
{
    firstPaint<forms::FileListBox>(state, QFile::decodeName(Folders::instance().of(static_cast<int>(state.range(0)))));
}

/** The same for a folder list entering a folder of that many subfolders. */
void BM_FolderFirstPaint(benchmark::State& state)
{
    firstPaint<forms::DirListBox>(
        state, QFile::decodeName(Folders::instance().ofFolders(static_cast<int>(state.range(0)))));
}

/** The processor time this thread has used. */
double threadCpuMilliseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

/**
 * Entering a large folder in a shown list: from its first paint until the
 * rest of the list is in order, the longest the event loop waits, measured
 * with a 1 ms timer, and the most processor time this thread spent between
 * two ticks (on a busy machine the wait also holds the time the system gave
 * to other programs); of the longest wait, the thread's own processor time
 * and its time waiting for a processor; then the longest wait of the event
 * loop with nothing to do, the machine's own share. With range(1) set, the
 * user pages down through the list meanwhile, one page every 20 ms.
 */
void BM_StallsAfterFirstRows(benchmark::State& state)
{
    const QString path = QFile::decodeName(Folders::instance().of(static_cast<int>(state.range(0))));
    const bool paging = state.range(1) != 0;
    const QString empty = QFile::decodeName(Folders::instance().empty());
    QWidget window;
    window.resize(240, 400);
    forms::FileListBox list(&window);
    list.setGeometry(8, 40, 200, 318);
    list.setPath(empty);
    list.setPattern(kPicturePattern);
    PaintWatch watch(list.viewport());
    window.show();
    const auto* model = qobject_cast<const forms::FileListModel*>(list.model());
    bench::StallMeter stalls;
    double busiest = 0;
    for (auto _ : state) {
        watch.arm();
        list.setPath(empty);
        watch.waitForPaint();
        watch.arm();
        forgetRecentReads();
        list.setPath(path);
        if (!watch.waitForPaint()) {
            state.SkipWithError("the list was never painted");
            break;
        }
        const Clock::time_point firstRows = watch.paintedAt();
        stalls.restart();
        double lastTickCpu = threadCpuMilliseconds();
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            stalls.end();
            busiest = std::max(busiest, threadCpuMilliseconds() - lastTickCpu);
            lastTickCpu = threadCpuMilliseconds();
            stalls.restart();
        });
        QTimer pages;
        pages.setInterval(20);
        QObject::connect(&pages, &QTimer::timeout, [&list] {
            QScrollBar* bar = list.verticalScrollBar();
            bar->setValue(bar->value() + bar->pageStep());
        });
        ticks.start();
        if (paging)
            pages.start();
        while (!model->isComplete())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        stalls.end();
        state.SetIterationTime(secondsSince(firstRows));
    }
    state.counters["listed"] = list.ListCount();
    state.counters["longest_stall_ms"] = stalls.longest().ms;
    state.counters["stall_cpu_ms"] = stalls.longest().cpuMs;
    state.counters["stall_queued_ms"] = stalls.longest().queuedMs;
    state.counters["longest_stall_cpu_ms"] = busiest;
    state.counters["idle_stall_ms"] = bench::idleStall();
}

double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

// With --benchmark_repetitions, the fastest repetition is the one other work on the machine disturbed least.
void folderSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
}

BENCHMARK(BM_ReaddirFnmatch)->Apply(folderSizes);
BENCHMARK(BM_Readdir)->Apply(folderSizes);
BENCHMARK(BM_SetPath)->Apply(folderSizes)->UseManualTime();
BENCHMARK(BM_FirstPaint)->Apply(folderSizes)->UseManualTime();
BENCHMARK(BM_FolderFirstPaint)->Apply(folderSizes)->UseManualTime();
// The iteration time is from the first rows until the whole list is in order.
BENCHMARK(BM_StallsAfterFirstRows)
    ->ArgsProduct({ { 100000, 1000000 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, QStringLiteral("File list benchmark"));
}
