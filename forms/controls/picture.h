// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <utility>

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
    explicit Picture(QPixmap pixmap, std::shared_ptr<const void> charge = nullptr)
        : m_pixmap(std::move(pixmap))
        , m_charge(std::move(charge))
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
        return Picture(pixmap, m_charge);
    }

    bool isNull() const { return m_pixmap.isNull(); }
    QSize size() const { return m_pixmap.deviceIndependentSize().toSize(); }
    const QPixmap& pixmap() const { return m_pixmap; }

private:
    QPixmap m_pixmap;
    /** What the picture loader counts against its budget while this picture or a copy of it lives. */
    std::shared_ptr<const void> m_charge;
};

} // namespace forms
