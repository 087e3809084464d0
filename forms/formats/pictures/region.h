// SPDX-License-Identifier: MIT
// The part of a picture that can ever be on screen: it shows unscaled from
// a panel's (8, 8) or from a full screen's (0, 0), so no more than its
// top-left region as large as the largest screen.
#pragma once

#include <QImageIOHandler>
#include <QRect>
#include <QSize>

namespace forms {

/**
 * The size in device pixels of the largest screen attached (the widest and
 * the tallest), or the size set for tests; invalid when there is no screen,
 * which keeps whole pictures.
 */
QSize pictureRegion();

/** Replaces the region (tests); an invalid size restores the screens'. */
void setPictureRegion(const QSize& region);

/** The size a picture takes once upright: stored turned by its EXIF orientation. */
QSize uprightSize(const QSize& stored, QImageIOHandler::Transformations turn);

/** What is kept of an upright picture of size whole: its top-left part within region. */
QSize keptSize(const QSize& whole, const QSize& region);

/**
 * The rectangle of a stored picture that turn brings to the upright
 * picture's top-left kept pixels (another corner for a turned photo).
 */
QRect storedRegion(const QSize& stored, QImageIOHandler::Transformations turn, const QSize& kept);

} // namespace forms
