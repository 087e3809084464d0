// SPDX-License-Identifier: MIT
#include "lists/filelistmodel.h"

#include <algorithm>
#include <utility>

#include <QStringDecoder>

namespace forms {

namespace {

constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;
constexpr char16_t kEscapeBase = 0xDC00;
/** U+2400 SYMBOL FOR NULL; the C0 controls' symbols follow in order. */
constexpr char16_t kControlPictures = 0x2400;
constexpr char16_t kSymbolForDelete = 0x2421;

bool isEscape(QChar unit)
{
    return unit.unicode() >= kFirstEscape && unit.unicode() <= kLastEscape;
}

/** A character that would break or hide a row: C0 and C1 controls, DEL and the Unicode line breaks. */
bool isControl(QChar unit)
{
    const char16_t code = unit.unicode();
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == QChar::LineSeparator
        || code == QChar::ParagraphSeparator;
}

QChar visibleControl(QChar unit)
{
    const char16_t code = unit.unicode();
    if (code < 0x20)
        return QChar(static_cast<char16_t>(kControlPictures + code));
    if (code == 0x7F)
        return QChar(kSymbolForDelete);
    return QChar(QChar::ReplacementCharacter);
}

bool needsRewriting(const QString& name)
{
    return std::any_of(name.cbegin(), name.cend(), [](QChar unit) { return isEscape(unit) || isControl(unit); });
}

/** Turns each run of escaped bytes back into its bytes and reads them as Windows-1250. */
QString withEscapesDecoded(const QString& name)
{
    QString text;
    text.reserve(name.size());
    for (qsizetype at = 0; at < name.size();) {
        if (!isEscape(name[at])) {
            text += name[at++];
            continue;
        }
        QByteArray bytes;
        for (; at < name.size() && isEscape(name[at]); ++at)
            bytes += static_cast<char>(name[at].unicode() - kEscapeBase);
        QStringDecoder windows1250("windows-1250", QStringConverter::Flag::Stateless);
        text += windows1250.decode(bytes);
    }
    return text;
}

} // namespace

QString displayName(const QString& name)
{
    if (!needsRewriting(name))
        return name;
    QString text = withEscapesDecoded(name);
    for (QChar& unit : text) {
        if (isControl(unit))
            unit = visibleControl(unit);
    }
    return text;
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return displayName(m_names.at(index.row()));
}

QString FileListModel::name(int row) const
{
    return row >= 0 && row < m_names.size() ? m_names.at(row) : QString();
}

QStringList FileListModel::setNames(QStringList names)
{
    beginResetModel();
    std::swap(m_names, names);
    endResetModel();
    return names;
}

void FileListModel::reorderFrom(int row, QStringList names)
{
    Q_ASSERT(names.size() == m_names.size());
    m_names = std::move(names);
    if (row < rowCount())
        emit dataChanged(index(row), index(rowCount() - 1), { Qt::DisplayRole });
}

} // namespace forms
