// SPDX-License-Identifier: MIT
// Helpers of the file, folder and drive list tests and of the pattern and
// sort-key tests: links, the current folder, random names and the order the
// lists must show.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <random>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "files/names.h"

namespace forms::fixtures {

/** A picture pattern list, and a pattern that only its own name matches. */
inline constexpr const char* kPictures = "*.bmp;*.jpg;*.jpeg;*.gif";
inline constexpr const char* kMatchNothing = "abcdefghijklmnopqrstuvwxyz.1234567890";

inline void makeSymlink(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(encodeName(target).constData(), encodeName(link).constData()), 0);
}

/** Moves the process into a folder for one test and back afterwards. */
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& folder)
    {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer))
            m_saved = QByteArray(buffer);
        m_entered = ::chdir(encodeName(folder).constData()) == 0;
    }
    ~CurrentFolder()
    {
        if (!m_saved.isEmpty() && ::chdir(m_saved.constData()) != 0)
            ADD_FAILURE() << "cannot return to the test's folder";
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

    bool entered() const { return m_entered; }

private:
    QByteArray m_saved;
    bool m_entered = false;
};

/** What a list shows, top to bottom. */
template <class List> QStringList entries(const List& list)
{
    QStringList names;
    for (int index = 0; index < list.ListCount(); ++index)
        names << list.List(index);
    return names;
}

inline QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

/** Random names drawn from pieces, of up to maxLength pieces; fixed seed, so a failure repeats. */
inline QStringList randomNames(const QStringList& pieces, int count, unsigned maxLength, unsigned seed)
{
    std::mt19937 random(seed);
    QStringList names;
    for (int made = 0; made < count; ++made) {
        QString name;
        for (auto length = random() % (maxLength + 1); length > 0; --length)
            name += pieces[static_cast<qsizetype>(random() % pieces.size())];
        names << name;
    }
    return names;
}

/** The order the lists must show, built apart from the code under test. */
class ReferenceOrder {
public:
    ReferenceOrder() { m_collator.setCaseSensitivity(Qt::CaseInsensitive); }

    int compare(const QString& left, const QString& right) const { return m_collator.compare(left, right); }
    bool operator()(const QString& left, const QString& right) const
    {
        const int order = compare(left, right);
        return order != 0 ? order < 0 : left < right;
    }

    QStringList sorted(QStringList names) const
    {
        std::sort(names.begin(), names.end(), *this);
        return names;
    }

private:
    QCollator m_collator { QLocale(QLocale::Slovak, QLocale::Slovakia) };
};

// Heavy on "c" and "h" in both cases, and on what sorts before letters.
inline const QStringList kCheapPieces = { "a", "A", "b", "c", "C", "h", "H", "ch", "Ch", "i", "s", "z", "Z", "0", "1",
    "9", " ", "_", "-", ".", ",", "(", ")", "[", "'", "\"", "+", "&", "!", "~", "$", "`", "\\", "x" };

} // namespace forms::fixtures
