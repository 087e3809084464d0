// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

#include "controls/control.h"
#include "controls/picture.h"

namespace forms {

/**
 * The picture box: a container that draws its background colour and then
 * its picture, unscaled from the top-left corner, behind its child controls.
 */
class PictureBox : public Control<QWidget> {
public:
    explicit PictureBox(QWidget* parent);

    const forms::Picture& Picture() const { return m_picture; }
    void setPicture(const forms::Picture& picture);
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    forms::Picture m_picture;
    QColor m_backColor;
};

} // namespace forms
