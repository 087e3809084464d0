// SPDX-License-Identifier: MIT
// The settings store: one small INI file per application (its format is in
// storeformat.cpp), read afresh at every call and replaced atomically.
#include "settings/settings.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "errors/runtimeerror.h"
#include "settings/storeformat.h"

namespace forms {

namespace {

QString configFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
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

/** The file's content, or nothing when it cannot be read or parsed. */
std::optional<Store> readStore(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return Store();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseStore(file.readAll());
}

QString* findValue(Store& store, const QString& section, const QString& key)
{
    for (auto& [name, entries] : store) {
        if (name != section)
            continue;
        for (auto& [entryKey, value] : entries) {
            if (entryKey == key)
                return &value;
        }
    }
    return nullptr;
}

void setValue(Store& store, const QString& section, const QString& key, const QString& value)
{
    if (QString* existing = findValue(store, section, key)) {
        *existing = value;
        return;
    }
    for (auto& [name, entries] : store) {
        if (name == section) {
            entries.append({ key, value });
            return;
        }
    }
    store.append({ section, { { key, value } } });
}

/** A damaged store is kept beside the new one, so nothing the user had is lost. */
void setAside(const QString& path)
{
    const QString aside = path + QStringLiteral(".corrupt");
    QFile::remove(aside);
    QFile::rename(path, aside);
}

void writeStore(const QString& path, const Store& store)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    const QByteArray bytes = serialiseStore(store);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw RuntimeError(PermissionDenied, path);
}

} // namespace

QString settingsFile(const QString& appName)
{
    return configFolder() + QLatin1Char('/') + safeRelativeName(appName) + QStringLiteral(".ini");
}

QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& defaultValue)
{
    std::optional<Store> store = readStore(settingsFile(appName));
    if (!store)
        return defaultValue;
    const QString* value = findValue(*store, section, key);
    return value ? *value : defaultValue;
}

void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value)
{
    const QString path = settingsFile(appName);
    std::optional<Store> store = readStore(path);
    if (!store) {
        setAside(path);
        store = Store();
    }
    setValue(*store, section, key, value);
    writeStore(path, *store);
}

} // namespace forms
