// SPDX-License-Identifier: MIT
#include "controls/image.h"

#include <QPainter>

namespace forms {

Image::Image(QWidget* parent)
    : Control<QWidget>(parent)
{
}

void Image::setPicture(const forms::Picture& picture)
{
    m_picture = picture;
    if (!picture.isNull())
        resize(picture.size());
    update();
}

void Image::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture.pixmap());
}

} // namespace forms
