// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "errornumber.h"
#include "errors/runtimeerror.h"
#include "files/names.h"
#include "files/replacefile.h"
#include "runtime/events.h"
#include "settings/settings.h"
#include "temptree.h"

using namespace forms;

namespace {

const QString kApp = QStringLiteral("Pelkar\\Viewer");

/** A throw-away config folder for each test. */
class Settings : public ::testing::Test {
protected:
    // Every store path resolved in a test then lands inside the fixture's own tree, so no test
    // touches the user's real settings.
    void SetUp() override
    {
        // The earlier value is read before it is overwritten, so that TearDown can put it back as
        // it was.
        m_saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    // The value is restored even for tests that point the variable at trees of their own inside
    // their loops.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_saved); }

    // A missing file and an unreadable one both give empty bytes, so callers compare contents
    // without telling those two cases apart.
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The path is resolved through XDG_CONFIG_HOME as it stands when this is called, so it follows
    // any later repointing in a test.
    static QByteArray storeBytes() { return fileBytes(settingsFile(kApp)); }

    // SetUp reads this folder's path, and member construction makes sure the folder exists before
    // SetUp runs.
    fixtures::TempTree config;

private:
    // Holds XDG_CONFIG_HOME as it was before SetUp changed it.
    QByteArray m_saved;
};

TEST_F(Settings, TheStoreIsAnIniFilePerApplicationUnderTheConfigFolder)
{
    // The application name maps to one INI file per application below the config path.
    EXPECT_EQ(settingsFile(kApp), config.path() + QStringLiteral("/Pelkar/Viewer.ini"));
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Modry"));
    EXPECT_TRUE(QFile::exists(config.path() + QStringLiteral("/Pelkar/Viewer.ini")));
    // The section name "Skin" shows in the raw bytes as an INI section header.
    EXPECT_TRUE(storeBytes().contains("[Skin]"));
    // An application name cannot climb out of the config folder.
    EXPECT_TRUE(settingsFile(QStringLiteral("..\\..\\etc\\x")).startsWith(config.path() + QLatin1Char('/')));
}

// One case for a round-trip: a label for failure traces and a UTF-8 value.
struct ValueRow {
    const char* name;
    const char* value;
};

// Each value holds something that INI syntax, escaping or trimming could change: outer spaces,
// separators, comment markers, quotes, line breaks, control bytes, or nothing at all.
const ValueRow kAwkwardValues[] = {
    { "spaces around", "  C:\\Moje obrázky  " },
    { "backslashes", "\\\\server\\share\\" },
    { "equals sign", "a=b=c" },
    { "semicolon and hash", "x;y #z" },
    { "quotes", "\"quoted\" and 'single'" },
    { "comma", "Pictures, 2024" },
    { "non-ASCII", "Ľúbostné čučoriedky — ďaleko" },
    { "at sign", "@Variant(abc)" },
    { "newline and tab", "line1\nline2\tend" },
    { "brackets", "[Skin]" },
    { "percent", "100%25 sure %U" },
    { "escape-like text", "\\x41 \\n \\" },
    { "control characters", "a\x01b\rc\x7f" },
    { "empty", "" },
};

TEST_F(Settings, ValuesComeBackExactlyAsWritten)
{
    // Every row writes the same key, so each save replaces the previous value and each read must
    // return exactly the latest one; "default" comes back only if the value was lost.
    for (const ValueRow& row : kAwkwardValues) {
        // A failure inside the loop is labelled with the row's name.
        SCOPED_TRACE(row.name);
        const QString value = QString::fromUtf8(row.value);
        SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Obrazky"), value);
        EXPECT_EQ(
            GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Obrazky"), QStringLiteral("default")), value);
    }
}

TEST_F(Settings, AFolderWhoseNameIsNotUtf8ComesBackByteForByte)
{
    // The file layer keeps such a name's bytes as lone surrogates, which UTF-8 cannot hold as they are.
    const QString folder = QStringLiteral("/home/eva/") + QChar(0xdc9a) + QStringLiteral("alat ") + QChar(0xdcff)
        + QChar(0xd83d) + QChar(0xdca9) + QChar(0xd800);
    // The value holds lone low surrogates, a valid surrogate pair and, at its end, a lone high
    // surrogate.
    SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Obrazky"), folder);
    // The second save writes the store again, so the odd value must survive being read back and
    // written out, not just a single write.
    SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio"), QStringLiteral("next"));

    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Obrazky")), folder);
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio")), QStringLiteral("next"));
}

TEST_F(Settings, AwkwardSectionAndKeyNamesKeepTheStoreReadable)
{
    // An empty QString is one of the names, used both as a section name and as a key.
    const QString names[] = { QString(), QStringLiteral("[x]"), QStringLiteral("a=b"), QStringLiteral(";c"),
        QStringLiteral("#d"), QStringLiteral("line\nbreak") };
    // All names are saved before any read, so a name that broke the file's layout would also spoil
    // the entries saved after it.
    for (const QString& name : names)
        SaveSetting(kApp, name, name, QStringLiteral("value of ") + name);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(GetSetting(kApp, name, name), QStringLiteral("value of ") + name);
    }
}

TEST_F(Settings, EmptyStaysDistinctFromMissingAndKeysStayApart)
{
    // Nothing has been saved yet, so the default comes back.
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio"), QStringLiteral("dflt")),
        QStringLiteral("dflt"));
    EXPECT_FALSE(QFile::exists(settingsFile(kApp))); // reading writes nothing
    // An empty QString is stored as a real value: the read below returns it empty, not the
    // default.
    SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio"), QString());
    // The same key under another section must not leak into Zlozky.
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Audio"), QStringLiteral("other section"));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio"), QStringLiteral("dflt")), QString());
    // A key that was never saved gives the default even when its section exists.
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Video"), QStringLiteral("dflt")),
        QStringLiteral("dflt"));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Audio")), QStringLiteral("other section"));
    // Another application name maps to another file, which does not exist, so the default comes
    // back.
    EXPECT_EQ(GetSetting(QStringLiteral("Pelkar\\Other"), QStringLiteral("Zlozky"), QStringLiteral("Audio"),
                  QStringLiteral("dflt")),
        QStringLiteral("dflt"));
}

TEST_F(Settings, AChangeMadeOutsideIsReadAtTheNextUse)
{
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Main"));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty")), QStringLiteral("Main"));
    QFile file(settingsFile(kApp));
    // Truncate leaves only the bytes written next, as an edit by another program would.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Skin]\nVybraty=Zeleny skin\n");
    file.close();
    // The new value shows up, so outside a handler every GetSetting reads the file again instead
    // of keeping an earlier copy.
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty")), QStringLiteral("Zeleny skin"));
}

/** A valid store that is far larger than any the viewer writes. */
QByteArray oversizedStore()
{
    // The filler alone is 1024 * 1024 = 1,048,576 bytes; with the header lines around it the store
    // is still valid INI but over 1 MB.
    return QByteArrayLiteral("[Skin]\nVybraty=Zeleny\n[Zlozky]\nPoznamka=") + QByteArray(qsizetype(1024) * 1024, 'a')
        + '\n';
}

QByteArray garbageStore()
{
    // Taking the length from sizeof, minus the literal's terminator, keeps every byte of the
    // array, where a constructor that measured the string would stop at the first zero byte.
    static const char kDamaged[] = "[Skin\x00\xff\xfe]\n=\n\x01\x02Vybraty";
    return QByteArray(kDamaged, sizeof kDamaged - 1) + QByteArray(200, '\xc3');
}

// The bytes come from a function, so each row builds its data only when the loop reaches it.
struct DamagedRow {
    const char* name;
    QByteArray (*bytes)();
};

const DamagedRow kDamagedStores[] = {
    { "bytes that do not parse", garbageStore },
    { "a valid store larger than 1 MB", oversizedStore },
};

TEST_F(Settings, ADamagedStoreReadsAsDefaultsAndIsSetAsideByTheNextWrite)
{
    for (const DamagedRow& row : kDamagedStores) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh tree and points XDG_CONFIG_HOME at it, so one row's .corrupt file
        // cannot make the next row pass; TearDown still restores the variable saved by SetUp.
        fixtures::TempTree folder;
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        const QByteArray damaged = row.bytes();
        // The damaged bytes are placed exactly where settingsFile(kApp) resolves.
        folder.file(QStringLiteral("Pelkar/Viewer.ini"), damaged);
        EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Main")),
            QStringLiteral("Main"));
        EXPECT_EQ(storeBytes(), damaged); // a read never rewrites

        // A write starts a sound store and keeps the old bytes aside.
        SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio"), QStringLiteral("/hudba"));
        // The new value reads back, so the write started a fresh store instead of failing on the
        // damaged bytes.
        EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio")), QStringLiteral("/hudba"));
        // The oversized store does hold Vybraty=Zeleny, yet "Main" comes back, so nothing from the
        // refused bytes was carried into the new store.
        EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Main")),
            QStringLiteral("Main"));
        // The old bytes are kept beside the store under its name plus ".corrupt".
        const QByteArray kept = fileBytes(settingsFile(kApp) + QStringLiteral(".corrupt"));
        // The comparison goes through EXPECT_TRUE, so a mismatch on a megabyte of data prints only
        // the two sizes, not both arrays.
        EXPECT_TRUE(kept == damaged) << kept.size() << " bytes kept of " << damaged.size();
    }
}

TEST_F(Settings, EachDamagedStoreIsKeptBesideTheEarlierOnes)
{
    const QByteArray first = garbageStore();
    const QByteArray second = QByteArrayLiteral("[Skin\nsecond damage");
    // Each round puts a damaged store in place and saves over it; in the second round ".corrupt"
    // is already taken, so those bytes go to ".corrupt.2" and the first copy stays.
    for (const QByteArray& damaged : { first, second }) {
        config.file(QStringLiteral("Pelkar/Viewer.ini"), damaged);
        SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Modry"));
    }
    EXPECT_EQ(fileBytes(settingsFile(kApp) + QStringLiteral(".corrupt")), first);
    EXPECT_EQ(fileBytes(settingsFile(kApp) + QStringLiteral(".corrupt.2")), second);
    // The store now in place is the sound one written by the last save.
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty")), QStringLiteral("Modry"));
}

/** What lies at a path, told without following a link, and where a link points. */
QString kindAt(const QString& path)
{
    // The path is handed to the system as the bytes from encodeName, the same conversion the tests
    // use when they make entries with raw calls.
    const QByteArray bytes = encodeName(path);
    struct stat info { };
    // lstat describes a link itself rather than what it points to, so a link whose target is
    // missing is not reported as "nothing".
    if (::lstat(bytes.constData(), &info) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(info.st_mode)) {
        char target[4096];
        // readlink adds no terminator; the returned length bounds the conversion.
        const ssize_t length = ::readlink(bytes.constData(), target, sizeof target);
        return QStringLiteral("link to ") + QString::fromUtf8(target, length);
    }
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("fifo");
    // A regular file reports its size, so a store that was rewritten to another length shows up as
    // a change.
    return QStringLiteral("file of %1 bytes").arg(info.st_size);
}

// One kind of entry that sits at the store path but cannot be read as a plain file.
struct UnreadableRow {
    const char* name;
    void (*make)(const QByteArray& path);
};

// A folder cannot be read as a file, opening a FIFO for reading waits for a writer that never
// comes, and /dev/zero never reaches an end.
const UnreadableRow kUnreadableStores[] = {
    { "a folder in its place", [](const QByteArray& path) { ::mkdir(path.constData(), 0755); } },
    { "a FIFO in its place", [](const QByteArray& path) { ::mkfifo(path.constData(), 0644); } },
    { "a link to an endless device", [](const QByteArray& path) { ::symlink("/dev/zero", path.constData()); } },
};

TEST_F(Settings, AStoreThatCannotBeReadReadsAsDefaultsAndIsLeftAsItIs)
{
    for (const UnreadableRow& row : kUnreadableStores) {
        SCOPED_TRACE(row.name);
        fixtures::TempTree folder;
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        // The application's folder must exist before make can create its entry inside it.
        folder.folder(QStringLiteral("Pelkar"));
        const QString store = settingsFile(kApp);
        row.make(encodeName(store));
        const QString before = kindAt(store);
        // Makes sure the row really created something; otherwise the comparisons below would pass
        // on an empty path.
        ASSERT_NE(before, QStringLiteral("nothing"));

        EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Main")),
            QStringLiteral("Main"));
        // For each of these entries the save fails with PermissionDenied instead of replacing what
        // is there.
        EXPECT_EQ(fixtures::errorNumberOf([] {
            SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Modry"));
        }),
            PermissionDenied);
        // The entry is left exactly as it was, and no .corrupt copy is made, unlike with a damaged
        // regular file.
        EXPECT_EQ(kindAt(store), before);
        EXPECT_EQ(kindAt(store + QStringLiteral(".corrupt")), QStringLiteral("nothing"));
    }
}

struct LinkRow {
    const char* name;
    QByteArray target; ///< what the linked file holds before the write; empty for a link to nothing
    // Whether the target's bytes should be set aside beside the target by the save.
    bool damaged;
};

const LinkRow kLinkedStores[] = {
    { "a link to a sound store", "[Zlozky]\nVideo=/filmy\n", false },
    { "a link to a damaged store", "[Zlozky\n", true },
    { "a link to a file not made yet", {}, false },
};

TEST_F(Settings, AWriteThroughALinkKeepsTheLinkAndWritesItsTarget)
{
    for (const LinkRow& row : kLinkedStores) {
        SCOPED_TRACE(row.name);
        fixtures::TempTree folder;
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        const QString target = folder.path() + QStringLiteral("/dotfiles/Viewer.ini");
        // In the last row only the folder exists, so the link points at nothing until the save
        // creates its target.
        if (row.target.isEmpty())
            folder.folder(QStringLiteral("dotfiles"));
        else
            folder.file(QStringLiteral("dotfiles/Viewer.ini"), row.target);
        folder.folder(QStringLiteral("Pelkar"));
        // The relative target is resolved from the application's folder, so it reaches
        // dotfiles/Viewer.ini in the same tree.
        ASSERT_EQ(::symlink("../dotfiles/Viewer.ini", encodeName(settingsFile(kApp)).constData()), 0);

        SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Modry"));
        // The store path is still a link with the same text; renaming a new file onto that path
        // would have replaced the link.
        EXPECT_EQ(kindAt(settingsFile(kApp)), QStringLiteral("link to ../dotfiles/Viewer.ini"));
        // The new contents land in the file the link points to.
        EXPECT_TRUE(fileBytes(target).contains("Vybraty=Modry"));
        EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty")), QStringLiteral("Modry"));
        // Only the sound store keeps its Video key; the damaged target was restarted empty, and
        // the missing file had none.
        EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Video")),
            row.target.contains("/filmy") ? QStringLiteral("/filmy") : QString());
        if (row.damaged) {
            // The damaged bytes are kept beside the target, not beside the link.
            EXPECT_EQ(fileBytes(target + QStringLiteral(".corrupt")), row.target);
        }
    }
}

TEST_F(Settings, AHandlerReadsTheStoreOnceAndKeepsNothingAfterwards)
{
    // Reads the skin through the public call each time, with no default given.
    const auto skin = [] { return GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty")); };
    // Rewrites the store straight on disk, as another program would.
    const auto rewrite = [this](const char* skinName) {
        config.file(QStringLiteral("Pelkar/Viewer.ini"), QByteArrayLiteral("[Skin]\nVybraty=") + skinName + '\n');
    };
    rewrite("Prvy");
    // Inside a handler run by dispatch, reads are served from the store as it was first read in
    // that handler.
    dispatch([&] {
        EXPECT_EQ(skin(), QStringLiteral("Prvy"));
        rewrite("Druhy"); // changed by another program halfway through the handler
        // The copy read at the handler's first use still answers, even though the file has changed
        // since.
        EXPECT_EQ(skin(), QStringLiteral("Prvy"));
        {
            // A SettingsMoment made inside a handler does not trigger a fresh read; the handler's
            // copy keeps answering.
            const SettingsMoment nested;
            EXPECT_EQ(skin(), QStringLiteral("Prvy"));
        }
        // Ending the nested moment does not drop the handler's copy either.
        EXPECT_EQ(skin(), QStringLiteral("Prvy"));
        // The handler's own write is what it reads from then on.
        SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Treti"));
        // The handler's save updates the copy it reads from as well as the file.
        EXPECT_EQ(skin(), QStringLiteral("Treti"));
    });
    rewrite("Stvrty");
    // Outside a handler nothing is kept, so the outside change is seen at once.
    EXPECT_EQ(skin(), QStringLiteral("Stvrty"));
    // A new handler reads the store afresh.
    dispatch([&] { EXPECT_EQ(skin(), QStringLiteral("Stvrty")); });
}

TEST_F(Settings, AStoreThatCannotBeWrittenRaisesAndKeepsWhatItHad)
{
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Main"));
    // The store's exact bytes after one good save, to compare with after both refused saves.
    const QByteArray before = storeBytes();
    // A file where the store's folder must be: no process, root included, can write there.
    config.file(QStringLiteral("Blocked"), "not a folder");
    // The folder for this application would have to go where a file already stands, so the save
    // cannot begin.
    EXPECT_EQ(fixtures::errorNumberOf([] {
        SaveSetting(
            QStringLiteral("Blocked\\Viewer"), QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("x"));
    }),
        PermissionDenied);
    // A store that the next read would refuse as too large is never written.
    EXPECT_EQ(fixtures::errorNumberOf([] {
        // A value of 1,048,576 characters alone makes a store larger than the oversized one above,
        // so the save is refused before anything is written.
        SaveSetting(
            kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QString(qsizetype(1024) * 1024, QLatin1Char('x')));
    }),
        PermissionDenied);
    // Both refused saves left the earlier store byte for byte.
    EXPECT_TRUE(storeBytes() == before) << storeBytes().size() << " bytes in the store";
}

// --- a save that fails halfway -------------------------------------------------------------------

/** The names in a folder, sorted. */
QStringList namesIn(const QString& folder)
{
    // Hidden entries are included, so any leftover file beside the store shows up whatever its
    // name.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

/**
 * The system calls of a save, each recorded by its name: writes go a few bytes at a time (short writes, as a
 * nearly full disk makes them), and the call numbered failAt fails with error instead of reaching the system.
 */
class FailingDisk {
public:
    // The name of every call in order, including the one that fails.
    QStringList steps;
    // Index into steps of the call to fail; -1 fails none, because the check is made after the
    // name is added, so the index is never below 0.
    int failAt = -1;
    // The errno value the failing call leaves behind.
    int error = 0;
    bool writeNothing = false; ///< the failing write returns 0 instead of an error

    ReplaceCalls calls()
    {
        // The real calls are captured by value, so the lambdas outlive this function; they also
        // capture this, so the FailingDisk must outlive any seam using them.
        const ReplaceCalls system = systemReplaceCalls();
        ReplaceCalls calls;
        calls.open = [this, system](const char* path, int flags, mode_t mode) {
            return fails("open") ? -1 : system.open(path, flags, mode);
        };
        calls.fchmod = [this, system](int fd, mode_t mode) { return fails("fchmod") ? -1 : system.fchmod(fd, mode); };
        // Every real write is capped at 7 bytes, so a store of N bytes takes N/7 writes rounded
        // up, e.g. 5 writes for 30 bytes.
        calls.write = [this, system](int fd, const char* data, size_t count) -> ssize_t {
            if (fails("write"))
                return writeNothing ? (errno = 0, 0) : -1;
            return system.write(fd, data, std::min<size_t>(count, 7));
        };
        calls.fsync = [this, system](int fd) { return fails("fsync") ? -1 : system.fsync(fd); };
        // A close that fails still releases the descriptor, as the system's does.
        calls.close
            = [this, system](int fd) { return fails("close") ? (::close(fd), errno = error, -1) : system.close(fd); };
        calls.rename = [this, system](
                           const char* from, const char* to) { return fails("rename") ? -1 : system.rename(from, to); };
        return calls;
    }

private:
    bool fails(const char* step)
    {
        steps << QString::fromLatin1(step);
        // Counting starts at 0, so failAt 2 fails the third call made.
        if (steps.size() - 1 != failAt)
            return false;
        errno = error;
        return true;
    }
};

/** The seam in place while it lives. */
class DiskSeam {
public:
    // The destructor installs an empty set of calls, under which the later saves in these tests go
    // to the real system.
    explicit DiskSeam(FailingDisk& disk) { setReplaceCallsSeam(disk.calls()); }
    ~DiskSeam() { setReplaceCallsSeam({}); }
    // A copy would clear the seam when either copy died, while the other still looked installed.
    DiskSeam(const DiskSeam&) = delete;
    DiskSeam& operator=(const DiskSeam&) = delete;
};

struct FailureRow {
    const char* name;
    int error;
    bool writeNothing;
};

// Three errno values with ordinary failing writes, plus one write that makes no progress.
const FailureRow kDiskFailures[] = {
    { "a full disk", ENOSPC, false },
    { "a full quota", EDQUOT, false },
    { "an I/O error", EIO, false },
    { "a write that writes nothing", 0, true },
};

// Fills three keys of one section, so the store spans several lines.
void saveFolders(const char* pictures)
{
    SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Obrazky"), QString::fromUtf8(pictures));
    SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio"), QStringLiteral("/hudba"));
    SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Video"), QStringLiteral("/filmy"));
}

TEST_F(Settings, ASaveThatFailsAtAnyStepKeepsTheOldStoreByteForByte)
{
    saveFolders("/obrázky");
    const QByteArray before = storeBytes();
    const QStringList filesBefore = namesIn(config.path() + QStringLiteral("/Pelkar"));
    // After the saves the folder holds just the store and its lock; failed saves are checked
    // against this list.
    ASSERT_EQ(filesBefore, (QStringList { QStringLiteral("Viewer.ini"), QStringLiteral("Viewer.ini.lock") }));
    // A disk that fails nothing, used only to record the sequence of calls in one save.
    FailingDisk clean;
    {
        const DiskSeam seam(clean);
        SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Modry"));
    }
    // The steps of one save: each is failed in turn below.
    ASSERT_GT(clean.steps.count(QStringLiteral("write")), 3) << clean.steps.join(' ').toStdString();
    // The rename comes last, so the new file takes the store's place only at the very end.
    ASSERT_EQ(clean.steps.last(), QStringLiteral("rename"));
    // The clean save changed the store; putting the old bytes back makes every failing round start
    // from the same store.
    config.file(QStringLiteral("Pelkar/Viewer.ini"), before);

    for (const FailureRow& row : kDiskFailures) {
        for (int step = 0; step < clean.steps.size(); ++step) {
            // A write that makes no progress only fits write calls, so that row skips every other
            // step.
            if (row.writeNothing && clean.steps[step] != QStringLiteral("write"))
                continue;
            SCOPED_TRACE(QStringLiteral("%1 at step %2 (%3)")
                             .arg(QString::fromLatin1(row.name))
                             .arg(step)
                             .arg(clean.steps[step])
                             .toStdString());
            // A fresh disk for each step starts the call count again at 0.
            FailingDisk disk;
            disk.failAt = step;
            disk.error = row.error;
            disk.writeNothing = row.writeNothing;
            const DiskSeam seam(disk);
            EXPECT_EQ(fixtures::errorNumberOf([] {
                SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Modry"));
            }),
                PermissionDenied);
            EXPECT_TRUE(storeBytes() == before) << storeBytes().size() << " bytes in the store";
            // Nothing is left beside the store and its lock.
            EXPECT_EQ(namesIn(config.path() + QStringLiteral("/Pelkar")), filesBefore);
            // The failed save leaves the earlier values readable.
            EXPECT_EQ(
                GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Obrazky")), QStringLiteral("/obrázky"));
        }
    }
    // The disk well again, the next save goes through.
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Modry"));
    // The successful save also kept keys it did not touch.
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty")), QStringLiteral("Modry"));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Video")), QStringLiteral("/filmy"));
}

TEST_F(Settings, AFailedSaveOverADamagedStoreLeavesItInPlace)
{
    const QByteArray damaged = garbageStore();
    config.file(QStringLiteral("Pelkar/Viewer.ini"), damaged);
    FailingDisk disk;
    disk.failAt = 2; // the first write
    disk.error = ENOSPC;
    {
        const DiskSeam seam(disk);
        EXPECT_EQ(fixtures::errorNumberOf([] {
            SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Modry"));
        }),
            PermissionDenied);
    }
    // The failed save leaves the damaged bytes at the store path.
    EXPECT_EQ(storeBytes(), damaged);
    // A save that fails does not set the damaged bytes aside.
    EXPECT_EQ(kindAt(settingsFile(kApp) + QStringLiteral(".corrupt")), QStringLiteral("nothing"));
}

/** A limit on the size of any file this process writes, while it lives; the system refuses writes past it. */
class FileSizeLimit {
public:
    // Only the soft limit drops; the hard limit is kept, because an unprivileged process cannot
    // raise its hard limit again once it lowers it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // Past the limit the system sends SIGXFSZ, which would end the process; ignored, the write fails with EFBIG.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { bytes, m_saved.rlim_max };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so no write can meet the test limit while SIGXFSZ
    // is no longer ignored.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // The limits in force before the constructor ran.
    rlimit m_saved {};
    // The SIGXFSZ handler in force before the constructor ran.
    void (*m_savedHandler)(int) = nullptr;
};

TEST_F(Settings, ASaveTheSystemRefusesHalfwayKeepsTheOldStore)
{
    saveFolders("/obrazky");
    const QByteArray before = storeBytes();
    {
        // The real system calls: the new file stops growing partway through a long value.
        const FileSizeLimit limit(static_cast<rlim_t>(before.size() + 100));
        EXPECT_EQ(fixtures::errorNumberOf([] {
            SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Poznamka"), QString(4000, QLatin1Char('x')));
        }),
            PermissionDenied);
    }
    EXPECT_TRUE(storeBytes() == before) << storeBytes().size() << " bytes in the store";
    // No partly written file is left beside the store and its lock.
    EXPECT_EQ(namesIn(config.path() + QStringLiteral("/Pelkar")),
        (QStringList { QStringLiteral("Viewer.ini"), QStringLiteral("Viewer.ini.lock") }));
}

// --- two processes saving at once ----------------------------------------------------------------

TEST_F(Settings, TwoProcessesSavingDifferentKeysKeepEverySave)
{
    // Saves per process; two processes make 4,000 saves in all.
    constexpr int kSaves = 2000;
    // Each save syncs the disk: in memory, where the system has a folder there, 4,000 of them stay quick.
    QTemporaryDir inMemory(QStringLiteral("/dev/shm/orbalux-settings-XXXXXX"));
    // When the folder cannot be made, the test stays in the fixture's config tree.
    if (inMemory.isValid())
        qputenv("XDG_CONFIG_HOME", inMemory.path().toUtf8());
    // A key this process saves first, which neither saver touches and which must survive all their
    // saves.
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Main"));
    QList<QProcess*> savers;
    for (const char* key : { "Obrazky", "Audio" }) {
        auto* saver = new QProcess;
        // The savers' error output goes to the test's own output, while standard output is kept
        // for the failure message below.
        saver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // SETTINGS_SAVER is a program path set by the build; each saver gets its key and the
        // number of saves to make.
        saver->start(QStringLiteral(SETTINGS_SAVER), { QString::fromLatin1(key), QString::number(kSaves) });
        savers << saver;
    }
    for (QProcess* saver : savers) {
        // Waits up to 240 seconds for each saver.
        ASSERT_TRUE(saver->waitForFinished(240'000)) << "a saver never ended";
        // Each saver checks before every save that its key still holds its last save, and says what it lost.
        EXPECT_EQ(saver->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(saver->exitCode(), 0) << saver->readAllStandardOutput().toStdString();
        delete saver;
    }
    // Both keys hold the final count, so each saver's last save landed.
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Obrazky")), QString::number(kSaves));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio")), QString::number(kSaves));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty")), QStringLiteral("Main"));
}

TEST_F(Settings, ALockFileThatIsNoFileMakesTheSaveFailAndKeepsTheStore)
{
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Main"));
    const QByteArray before = storeBytes();
    const QByteArray lock = encodeName(settingsFile(kApp) + QStringLiteral(".lock"));
    // The lock file left by the first save is swapped for a FIFO.
    ASSERT_EQ(::unlink(lock.constData()), 0);
    ASSERT_EQ(::mkfifo(lock.constData(), 0644), 0);
    // The save fails with PermissionDenied rather than using the FIFO as its lock.
    EXPECT_EQ(fixtures::errorNumberOf([] {
        SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Modry"));
    }),
        PermissionDenied);
    // The store keeps the bytes of the first save.
    EXPECT_EQ(storeBytes(), before);
}

} // namespace
