// SPDX-License-Identifier: MIT
#include "controls/image.h"

#include <QPainter>

#include "accessibility/accessibility.h"

namespace forms {

Image::Image(QWidget* parent)
    : Control<QWidget>(parent)
{
}

void Image::setPicture(const forms::Picture& picture)
{
    const bool otherFile = picture.source() != m_picture.source();
    m_picture = picture;
    if (!picture.isNull())
        resize(picture.size());
    update();
    // An image without clicks is named by its picture's file.
    if (otherFile)
        announceNameChange(*this);
}

void Image::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture.pixmap());
}

} // namespace forms
