// SPDX-License-Identifier: MIT
#include "runtime/fonts.h"

#include <cmath>

namespace forms {

namespace {

struct Mapping {
    const char* design;
    const char* installed;
    QFont::StyleHint hint;
};

constexpr Mapping kMappings[] = {
    { "MS Sans Serif", "Liberation Sans", QFont::SansSerif },
    { "Fixedsys", "DejaVu Sans Mono", QFont::Monospace },
};

} // namespace

QFont mapFont(const QString& family, double pointSize, bool bold, bool italic)
{
    QFont font(family);
    for (const Mapping& mapping : kMappings) {
        if (family.compare(QLatin1String(mapping.design), Qt::CaseInsensitive) == 0) {
            font = QFont(QString::fromLatin1(mapping.installed));
            font.setStyleHint(mapping.hint);
            break;
        }
    }
    // The classic sizes are whole pixels at 96 dpi (8.25 pt is 11 px); whole
    // points give the same metrics and render crisper.
    font.setPointSize(static_cast<int>(std::floor(pointSize)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QFont defaultFont()
{
    return mapFont(QStringLiteral("MS Sans Serif"), 8.25);
}

} // namespace forms
