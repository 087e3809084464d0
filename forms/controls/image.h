// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "controls/control.h"
#include "controls/picture.h"

namespace forms {

/**
 * The image control: shows its picture at the picture's natural size.
 * @note Setting a picture resizes the control, keeping its top-left corner;
 * an empty image keeps its size and still takes clicks.
 */
class Image : public Control<QWidget> {
public:
    explicit Image(QWidget* parent);

    const forms::Picture& Picture() const { return m_picture; }
    void setPicture(const forms::Picture& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    forms::Picture m_picture;
};

} // namespace forms
