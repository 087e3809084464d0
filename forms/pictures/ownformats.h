// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QIODevice>
#include <QImage>

#include "pictures/readers/readers.h"

namespace forms::readers {

/**
 * A reader's result when it decoded the picture; nothing when the file was
 * not the reader's format.
 * @throws RuntimeError 7 larger than the budget, 481 malformed.
 */
std::optional<Result> pictureOf(Result result, const QString& path);

/**
 * The decoded picture of an open file when one of our own readers takes it
 * by content (see readers.h); nothing when none does, the file's
 * position unmoved.
 * @throws RuntimeError 7 larger than the budget, 481 malformed.
 */
std::optional<Result> decodeOwnFormat(QIODevice& device, const Limits& limits, const QString& path);

/**
 * The picture of a file that Qt's reader refused, when one of the readers
 * taken after Qt's takes it by content; nothing when none does.
 * @throws RuntimeError 7 larger than the budget, 481 malformed.
 */
std::optional<Result> decodeRefusedByQt(QIODevice& device, const Limits& limits, const QString& path);

} // namespace forms::readers
