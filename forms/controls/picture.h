// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QSize>

namespace forms {

/**
 * A picture as controls hold it: shown unscaled from the top-left corner.
 * @note Its natural size is in logical pixels, so a picture whose device
 * pixel ratio matches the screen shows one picture pixel per device pixel.
 */
class Picture {
public:
    Picture() = default;
    explicit Picture(QPixmap pixmap)
        : m_pixmap(std::move(pixmap))
    {
    }
    /** A design picture compiled into the program (a Qt resource path). */
    static Picture fromResource(const QString& path) { return Picture(QPixmap(path)); }

    bool isNull() const { return m_pixmap.isNull(); }
    QSize size() const { return m_pixmap.deviceIndependentSize().toSize(); }
    const QPixmap& pixmap() const { return m_pixmap; }

private:
    QPixmap m_pixmap;
};

} // namespace forms
