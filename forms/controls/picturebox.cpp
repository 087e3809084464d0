// SPDX-License-Identifier: MIT
#include "controls/picturebox.h"

#include <QPainter>

#include "controls/colors.h"

namespace forms {

PictureBox::PictureBox(QWidget* parent)
    : Control<QWidget>(parent)
    , m_backColor(systemColor(vbButtonFace))
{
}

void PictureBox::setPicture(const forms::Picture& picture)
{
    // Unlike Image, the box keeps its own size, so a larger picture is cut off at the box's edges.
    m_picture = picture;
    update();
}

void PictureBox::setBackColor(const QColor& color)
{
    m_backColor = color;
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole face is filled first, so any area beyond a smaller or null picture keeps
    // BackColor.
    painter.fillRect(rect(), m_backColor);
    if (!m_picture.isNull())
        painter.drawPixmap(0, 0, m_picture.pixmap());
}

} // namespace forms
