// SPDX-License-Identifier: MIT
// A PSD or PSB picture composed from its layers (see psdlayers.cpp).
#pragma once

#include <QRect>

#include "pictures/readers/psdrows.h"
#include "pictures/readers/readers.h"

namespace forms::readers::psd {

/** The layer information in a layer and mask section: its own, or the tagged block of a 16- or 32-bit file. */
QByteArrayView layerInfo(QByteArrayView section, const Header& h);

/**
 * The layers of a layer information composed on a transparent canvas of
 * the header's size, of which only the part keep is made: each layer is
 * clipped to it before any of its data is unpacked.
 */
Result composeLayers(QByteArrayView info, const Header& h, const QRect& keep, qint64 budget);

} // namespace forms::readers::psd
