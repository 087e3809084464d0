// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "controls/picture.h"

namespace forms {

/**
 * Loads a picture file for a control, deciding its format by content.
 * The picture keeps one copy of its pixels and shows one picture pixel per
 * device pixel on a high-DPI screen.
 * @throws RuntimeError 53 missing file, 76 missing folder, 68 volume not
 * ready, 70 unreadable, 75 not a regular file, 7 larger than what the
 * budget leaves beside the loaded pictures still held (checked from the
 * header, before any pixel is allocated), 481 anything that cannot be
 * decoded (empty, truncated, data too short for the size declared).
 */
Picture LoadPicture(const QString& path);

/**
 * The picture with at least the region needed (device pixels from its
 * top-left corner) kept: the same picture when it keeps that much already,
 * else its file read again for the region of the screens attached now, as
 * long as it is the same file, unchanged since. A screen larger than at the
 * load (a monitor added, the resolution raised) then shows the whole of what
 * fits on it. The same picture when the file changed or cannot be read.
 */
Picture widenedPicture(const Picture& picture, const QSize& needed);

/** The most pixel bytes one picture may take: a quarter of the machine's memory. */
qint64 pictureBudget();

/** Replaces the budget (tests); 0 restores a quarter of the machine's memory. */
void setPictureBudget(qint64 bytes);

} // namespace forms
