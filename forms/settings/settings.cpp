// SPDX-License-Identifier: MIT
// The settings store: one small INI file per application. Written by hand
// rather than through QSettings, whose parser accepts damaged files silently
// and would rewrite them: here a file either parses completely or reads as
// all defaults, and values round-trip byte for byte.
#include "settings/settings.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include "errors/runtimeerror.h"

namespace forms {

namespace {

using Section = QList<std::pair<QString, QString>>;
using Store = QList<std::pair<QString, Section>>;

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

/** Escapes what would change a line's meaning: backslashes, control characters and, in names, INI syntax. */
QString escaped(const QString& text, bool name)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u < 0x20 || u == 0x7f || (name && QStringView(u"=[];#").contains(c)))
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

std::optional<QString> unescaped(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        if (text[i] == u'\\') {
            out += u'\\';
        } else if (text[i] == u'n') {
            out += u'\n';
        } else if (text[i] == u'x' && i + 2 < text.size()) {
            bool ok = false;
            const ushort code = text.mid(i + 1, 2).toUShort(&ok, 16);
            if (!ok)
                return std::nullopt;
            out += QChar(code);
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

/** The store's content; nothing when the file is damaged, an empty store when it does not exist. */
std::optional<Store> parse(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    Store store;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const std::optional<QString> name = unescaped(line.mid(1, line.size() - 2));
            if (!name)
                return std::nullopt;
            store.append({ *name, {} });
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        const std::optional<QString> key = equals > 0 ? unescaped(line.left(equals)) : std::nullopt;
        const std::optional<QString> value = equals > 0 ? unescaped(line.mid(equals + 1)) : std::nullopt;
        if (!key || !value || store.isEmpty())
            return std::nullopt;
        store.last().second.append({ *key, *value });
    }
    return store;
}

QByteArray serialise(const Store& store)
{
    QString text;
    for (const auto& [section, entries] : store) {
        text += QLatin1Char('[') + escaped(section, true) + QStringLiteral("]\n");
        for (const auto& [key, value] : entries)
            text += escaped(key, true) + QLatin1Char('=') + escaped(value, false) + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

/** The file's content, or nothing when it cannot be read or parsed. */
std::optional<Store> readStore(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return Store();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.readAll());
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
    const QByteArray bytes = serialise(store);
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
