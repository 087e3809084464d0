// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>

namespace forms {

/**
 * The installed font that stands for a classic design font: "MS Sans Serif"
 * 8.25 pt becomes Liberation Sans 8 pt (the same metrics), "Fixedsys" 9 pt
 * DejaVu Sans Mono 9 pt; other families are asked for as they are.
 */
QFont mapFont(const QString& family, double pointSize, bool bold = false, bool italic = false);

/** The default font of forms and controls: the mapped "MS Sans Serif" 8.25 pt. */
QFont defaultFont();

} // namespace forms
