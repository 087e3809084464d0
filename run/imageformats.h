// SPDX-License-Identifier: MIT
#pragma once

namespace run {

/**
 * Checks that the picture loader can read the formats the picture lists offer.
 * @throws forms::RuntimeError 429 naming the image-format plugins and the formats they lack.
 */
void requireImageFormats();

} // namespace run
