// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace forms {

/**
 * Whether a file name matches a file list's pattern: one or more wildcard
 * specifications separated by ";", with "*" for any run of characters and
 * "?" for one character, compared without regard to letter case.
 * @note A specification without wildcards matches only that exact name;
 * "*.*" matches every name, also one without a dot.
 */
bool matchesPattern(const QString& name, const QString& pattern);

} // namespace forms
