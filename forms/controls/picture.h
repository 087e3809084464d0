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

    /**
     * The same pixels at one logical pixel per picture pixel, whatever the
     * screen: a design picture (a skin bitmap) keeps its design size, and a
     * high-DPI screen draws it scaled up with nearest-neighbour sampling.
     */
    Picture atDesignScale() const
    {
        QPixmap pixmap = m_pixmap;
        pixmap.setDevicePixelRatio(1.0);
        return Picture(pixmap);
    }

    bool isNull() const { return m_pixmap.isNull(); }
    QSize size() const { return m_pixmap.deviceIndependentSize().toSize(); }
    const QPixmap& pixmap() const { return m_pixmap; }

private:
    QPixmap m_pixmap;
};

} // namespace forms
