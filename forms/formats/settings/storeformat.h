// SPDX-License-Identifier: MIT
// The settings file's format. Written by hand rather than through QSettings,
// whose parser accepts damaged files silently and would rewrite them: here a
// file either parses completely or reads as nothing, and every text — also
// one holding a lone surrogate, as the names of files that are not UTF-8 do —
// comes back exactly as it was written.
#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QString>

namespace forms {

/** The entries of one section, in file order. */
using StoreSection = QList<std::pair<QString, QString>>;
/** The sections of one store, in file order. */
using Store = QList<std::pair<QString, StoreSection>>;

/** The store a file holds; nothing when any part of it is damaged. */
std::optional<Store> parseStore(const QByteArray& bytes);

/** The file's bytes for a store: UTF-8 lines, "[section]" and "key=value", escaped where needed. */
QByteArray serialiseStore(const Store& store);

} // namespace forms
