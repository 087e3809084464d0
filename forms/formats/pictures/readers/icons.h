// SPDX-License-Identifier: MIT
// Icon and cursor resources inside the containers ANI and ICL: the largest
// picture of one icon file, decoded by Qt's icon reader restricted to that
// one format, or by our own when the picture is a PNG.
#pragma once

#include "pictures/readers/readers.h"

namespace forms::readers {

/** An ICO or CUR file in memory: its largest picture. Malformed when it is no icon file. */
Result decodeLargestIcon(QByteArrayView icon, const Limits& limits);

} // namespace forms::readers
