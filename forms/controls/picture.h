// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <utility>

#include <QPixmap>
#include <QSize>
#include <QString>

namespace forms {

/**
 * A picture as controls hold it: shown unscaled from the top-left corner.
 * @note Its natural size is in logical pixels, so a picture whose device
 * pixel ratio matches the screen shows one picture pixel per device pixel.
 * A large photo keeps only its top-left region that a screen can show: its
 * size is still the whole picture's, and a control taking that size shows
 * nothing beyond the region.
 */
class Picture {
public:
    Picture() = default;
    explicit Picture(QPixmap pixmap, std::shared_ptr<const void> charge = nullptr)
        : m_pixmap(std::move(pixmap))
        , m_pixelSize(m_pixmap.size())
        , m_charge(std::move(charge))
    {
    }
    /** The top-left region of a picture of pixelSize pixels (no more than the region when smaller). */
    Picture(QPixmap region, QSize pixelSize, std::shared_ptr<const void> charge = nullptr)
        : m_pixmap(std::move(region))
        , m_pixelSize(pixelSize)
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
        Picture scaled(pixmap, m_pixelSize, m_charge);
        scaled.m_source = m_source;
        return scaled;
    }

    /** The file the picture was loaded from, as it was named; empty for a picture of the program's own. */
    const QString& source() const { return m_source; }
    void setSource(const QString& path) { m_source = path; }

    bool isNull() const { return m_pixmap.isNull(); }
    /** The whole picture's natural size, in logical pixels. */
    QSize size() const { return (QSizeF(m_pixelSize) / m_pixmap.devicePixelRatio()).toSize(); }
    /** The whole picture's size in its own pixels. */
    QSize pixelSize() const { return m_pixelSize; }
    /** The pixels kept: the whole picture, or the top-left region a screen can show. */
    const QPixmap& pixmap() const { return m_pixmap; }

private:
    QPixmap m_pixmap;
    QSize m_pixelSize { 0, 0 };
    /** What the picture loader counts against its budget while this picture or a copy of it lives. */
    std::shared_ptr<const void> m_charge;
    QString m_source;
};

} // namespace forms
