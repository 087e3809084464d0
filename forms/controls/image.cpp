// SPDX-License-Identifier: MIT
#include "controls/image.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "accessibility/accessibility.h"
#include "pictures/loadpicture.h"

namespace forms {

Image::Image(QWidget* parent)
    : Control<QWidget>(parent)
{
}

void Image::setPicture(const forms::Picture& picture)
{
    const bool otherFile = picture.sourcePath() != m_picture.sourcePath();
    m_picture = picture;
    if (!picture.isNull())
        resize(picture.size());
    if (picture.isRegion()) {
        followScreens();
        if (isVisible())
            widenToWindow();
    }
    update();
    // An image without clicks is named by its picture's file.
    if (otherFile)
        announceNameChange(*this);
}

void Image::showEvent(QShowEvent* event)
{
    Control<QWidget>::showEvent(event);
    widenToWindow();
}

void Image::widenToWindow()
{
    if (!m_picture.isRegion() || !isVisible())
        return;
    // What the window can show of the picture, in device pixels; only a full screen is ever larger than the region.
    const QSize needed = window()->size() * devicePixelRatio();
    const forms::Picture wider = widenedPicture(m_picture, needed);
    if (wider.pixmap().cacheKey() != m_picture.pixmap().cacheKey()) {
        m_picture = wider;
        update();
    }
}

void Image::followScreens()
{
    if (m_followsScreens)
        return;
    m_followsScreens = true;
    // Queued: the window takes the new screen's geometry first.
    const auto follow = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &Image::widenToWindow, Qt::QueuedConnection);
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, follow);
    connect(qApp, &QGuiApplication::screenAdded, this, &Image::widenToWindow, Qt::QueuedConnection);
}

void Image::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture.pixmap());
}

} // namespace forms
