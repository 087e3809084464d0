// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QFile>

#include "errors/runtimeerror.h"
#include "settings/settings.h"
#include "temptree.h"

using namespace forms;

namespace {

const QString kApp = QStringLiteral("Pelkar\\Viewer");

/** A throw-away config folder for each test. */
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_saved); }

    QByteArray storeBytes() const
    {
        QFile file(settingsFile(kApp));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    fixtures::TempTree config;

private:
    QByteArray m_saved;
};

TEST_F(Settings, TheStoreIsAnIniFilePerApplicationUnderTheConfigFolder)
{
    EXPECT_EQ(settingsFile(kApp), config.path() + QStringLiteral("/Pelkar/Viewer.ini"));
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Modry"));
    EXPECT_TRUE(QFile::exists(config.path() + QStringLiteral("/Pelkar/Viewer.ini")));
    EXPECT_TRUE(storeBytes().contains("[Skin]"));
    // An application name cannot climb out of the config folder.
    EXPECT_TRUE(settingsFile(QStringLiteral("..\\..\\etc\\x")).startsWith(config.path() + QLatin1Char('/')));
}

struct ValueRow {
    const char* name;
    const char* value;
};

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
    for (const ValueRow& row : kAwkwardValues) {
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
    SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Obrazky"), folder);
    SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio"), QStringLiteral("next"));

    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Obrazky")), folder);
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio")), QStringLiteral("next"));
}

TEST_F(Settings, AwkwardSectionAndKeyNamesKeepTheStoreReadable)
{
    const QString names[] = { QString(), QStringLiteral("[x]"), QStringLiteral("a=b"), QStringLiteral(";c"),
        QStringLiteral("#d"), QStringLiteral("line\nbreak") };
    for (const QString& name : names)
        SaveSetting(kApp, name, name, QStringLiteral("value of ") + name);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(GetSetting(kApp, name, name), QStringLiteral("value of ") + name);
    }
}

TEST_F(Settings, EmptyStaysDistinctFromMissingAndKeysStayApart)
{
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio"), QStringLiteral("dflt")),
        QStringLiteral("dflt"));
    EXPECT_FALSE(QFile::exists(settingsFile(kApp))); // reading writes nothing
    SaveSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio"), QString());
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Audio"), QStringLiteral("other section"));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Audio"), QStringLiteral("dflt")), QString());
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Zlozky"), QStringLiteral("Video"), QStringLiteral("dflt")),
        QStringLiteral("dflt"));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Audio")), QStringLiteral("other section"));
    EXPECT_EQ(GetSetting(QStringLiteral("Pelkar\\Other"), QStringLiteral("Zlozky"), QStringLiteral("Audio"),
                  QStringLiteral("dflt")),
        QStringLiteral("dflt"));
}

TEST_F(Settings, AChangeMadeOutsideIsReadAtTheNextUse)
{
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Main"));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty")), QStringLiteral("Main"));
    QFile file(settingsFile(kApp));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Skin]\nVybraty=Zeleny skin\n");
    file.close();
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty")), QStringLiteral("Zeleny skin"));
}

TEST_F(Settings, ACorruptStoreReadsAsDefaultsAndIsNeverOverwrittenByARead)
{
    static const char kDamaged[] = "[Skin\x00\xff\xfe]\n=\n\x01\x02Vybraty";
    const QByteArray garbage = QByteArray(kDamaged, sizeof kDamaged - 1) + QByteArray(200, '\xc3');
    config.file(QStringLiteral("Pelkar/Viewer.ini"), garbage);
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Main")),
        QStringLiteral("Main"));
    EXPECT_EQ(storeBytes(), garbage);

    // A write starts a sound store and keeps the old bytes aside.
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Modry"));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty")), QStringLiteral("Modry"));
    QFile aside(settingsFile(kApp) + QStringLiteral(".corrupt"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), garbage);
}

TEST_F(Settings, AStoreThatCannotBeWrittenRaisesAndKeepsWhatItHad)
{
    SaveSetting(kApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Main"));
    const QByteArray before = storeBytes();
    // A file where the store's folder must be: no process, root included, can write there.
    config.file(QStringLiteral("Blocked"), "not a folder");
    try {
        SaveSetting(
            QStringLiteral("Blocked\\Viewer"), QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("x"));
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), PermissionDenied);
    }
    EXPECT_EQ(storeBytes(), before);
}

} // namespace
