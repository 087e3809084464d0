// SPDX-License-Identifier: MIT
// The settings store: one small INI file per application (its format is in
// storeformat.cpp), read when a value is used and replaced atomically.
#include "settings/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "errors/runtimeerror.h"
#include "files/filelock.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "files/replacefile.h"
#include "settings/storeformat.h"

namespace forms {

namespace {

/** Far more than a store of a few folders and names ever holds; anything larger is not ours. */
constexpr qint64 kLargestStore = qint64 { 1024 } * 1024;
/** Enough kept copies of damaged stores for any real history, few enough to end the search. */
constexpr int kKeptCopies = 1000;
/** As many links as the system itself follows before it gives up. */
constexpr int kLinkHops = 40;
/** Far longer than any save of another process holds the store, short enough for a window waiting on it. */
constexpr std::chrono::milliseconds kLockWait { 5000 };

QString configFolder()
{
    QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

/** Each part of the application name is one folder; nothing in it may climb out of the config folder. */
QString safeRelativeName(const QString& appName)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    QStringList parts;
    for (QString part : appName.split(separators, Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            part = QStringLiteral("_");
        parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("_") : parts.join(QLatin1Char('/'));
}

/** What reading a store file found. */
struct StoreFile {
    enum State {
        Missing, ///< nothing stored yet
        Sound, ///< read whole and parsed
        Damaged, ///< read whole (or far too large) and not a store
        Unreadable, ///< could not be opened or read: not a regular file, no access, an I/O error
    };
    State state = Missing;
    Store store;
};

StoreFile readStore(const QString& path)
{
    try {
        // The file layer opens without blocking and only regular files, so a FIFO or a device reads as nothing.
        OpenFile file(path);
        if (file.size() > kLargestStore)
            return { StoreFile::Damaged, {} };
        const QByteArray bytes = file.readAll(kLargestStore + 1);
        std::optional<Store> store = bytes.size() > kLargestStore ? std::nullopt : parseStore(bytes);
        if (!store)
            return { StoreFile::Damaged, {} };
        return { StoreFile::Sound, std::move(*store) };
    } catch (const RuntimeError& error) {
        const bool missing = error.number() == FileNotFound || error.number() == PathNotFound;
        return { missing ? StoreFile::Missing : StoreFile::Unreadable, {} };
    }
}

/**
 * The readings of the current moment, one per store file. A moment is one
 * event handler: its reads share one reading of the file instead of one each.
 */
struct Moment {
    int depth = 0;
    std::map<QString, StoreFile> readings;
};

Moment& moment()
{
    static Moment current;
    return current;
}

StoreFile readForMoment(const QString& path)
{
    Moment& now = moment();
    if (now.depth == 0)
        return readStore(path);
    auto reading = now.readings.find(path);
    if (reading == now.readings.end())
        reading = now.readings.emplace(path, readStore(path)).first;
    return reading->second;
}

const QString* findValue(const Store& store, const QString& section, const QString& key)
{
    for (const auto& [name, entries] : store) {
        if (name != section)
            continue;
        for (const auto& [entryKey, value] : entries) {
            if (entryKey == key)
                return &value;
        }
    }
    return nullptr;
}

void setValue(Store& store, const QString& section, const QString& key, const QString& value)
{
    for (auto& [name, entries] : store) {
        if (name != section)
            continue;
        for (auto& [entryKey, existing] : entries) {
            if (entryKey == key) {
                existing = value;
                return;
            }
        }
        entries.append({ key, value });
        return;
    }
    store.append({ section, { { key, value } } });
}

bool pathExists(const QByteArray& bytes)
{
    struct stat info { };
    return ::lstat(bytes.constData(), &info) == 0 || errno != ENOENT;
}

/** Where a write lands: a store that is a symbolic link (a linked dotfile folder) is written through to its target. */
QString writtenPath(const QString& path)
{
    QByteArray bytes = systemPath(path);
    for (int hop = 0; hop < kLinkHops; ++hop) {
        char target[4096];
        const ssize_t length = ::readlink(bytes.constData(), target, sizeof target);
        if (length <= 0 || length >= ssize_t(sizeof target))
            break;
        const QByteArray link(target, length);
        bytes = link.startsWith('/') ? link : bytes.left(bytes.lastIndexOf('/') + 1) + link;
    }
    return decodeName(bytes);
}

/** Where a damaged store was kept, and how: the new store is still to be written. */
struct KeptAside {
    QByteArray name;
    bool linked = false; ///< a second name of the same file, which still holds the store's place

    /** Puts things back as they were before, when the new store could not be written. */
    void undo(const QByteArray& store) const
    {
        if (linked)
            ::unlink(name.constData());
        else
            ::rename(name.constData(), store.constData());
    }
};

/**
 * A damaged store is kept beside the new one under a name no earlier kept copy has, so nothing the user had is
 * lost. Linked rather than moved where the volume can, so the store stays in place until the new one is written.
 */
KeptAside setAside(const QString& path)
{
    const QByteArray bytes = systemPath(path);
    for (int copy = 1; copy <= kKeptCopies; ++copy) {
        QByteArray aside = bytes + ".corrupt";
        if (copy > 1)
            aside += '.' + QByteArray::number(copy);
        if (pathExists(aside))
            continue;
        if (::link(bytes.constData(), aside.constData()) == 0)
            return { aside, true };
        if (errno != EEXIST && ::rename(bytes.constData(), aside.constData()) == 0)
            return { aside, false };
        break;
    }
    throw RuntimeError(PermissionDenied, path);
}

void writeStore(const QString& path, const Store& store)
{
    const QByteArray bytes = serialiseStore(store);
    // A store the next read would refuse as too large is not written: the old one stays.
    if (bytes.size() > kLargestStore)
        throw RuntimeError(PermissionDenied, path);
    replaceFile(path, bytes);
}

} // namespace

SettingsMoment::SettingsMoment()
{
    ++moment().depth;
}

SettingsMoment::~SettingsMoment()
{
    if (--moment().depth == 0)
        moment().readings.clear();
}

QString settingsFile(const QString& appName)
{
    return configFolder() + QLatin1Char('/') + safeRelativeName(appName) + QStringLiteral(".ini");
}

QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& defaultValue)
{
    const StoreFile file = readForMoment(settingsFile(appName));
    const QString* value = file.state == StoreFile::Sound ? findValue(file.store, section, key) : nullptr;
    return value ? *value : defaultValue;
}

void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value)
{
    const QString path = writtenPath(settingsFile(appName));
    // A write always starts from the file as it is now, and the moment's later reads see what it left.
    moment().readings.clear();
    QDir().mkpath(QFileInfo(path).path());
    // Another process saving meanwhile waits, so neither write drops what the other just stored.
    const FileLock lock(path + QStringLiteral(".lock"), kLockWait);
    StoreFile file = readStore(path);
    if (file.state == StoreFile::Unreadable)
        throw RuntimeError(PermissionDenied, path);
    std::optional<KeptAside> aside;
    if (file.state == StoreFile::Damaged)
        aside = setAside(path);
    setValue(file.store, section, key, value);
    try {
        writeStore(path, file.store);
    } catch (const RuntimeError&) {
        if (aside)
            aside->undo(systemPath(path));
        throw;
    }
}

} // namespace forms
