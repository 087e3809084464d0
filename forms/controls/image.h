// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "controls/control.h"
#include "controls/picture.h"

namespace forms {

/**
 * The image control: shows its picture at the picture's natural size.
 * @note Setting a picture resizes the control, keeping its top-left corner;
 * an empty image keeps its size and still takes clicks. A large photo
 * that keeps only a region is read again for a larger one when its window
 * grows past it (a full screen on a larger screen than at the load).
 */
class Image : public Control<QWidget> {
public:
    explicit Image(QWidget* parent);

    const forms::Picture& Picture() const { return m_picture; }
    void setPicture(const forms::Picture& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /** A picture that keeps a region only is read again when its window has grown past it (a larger screen). */
    void widenToWindow();
    void followScreens();

    forms::Picture m_picture;
    bool m_followsScreens = false;
};

} // namespace forms
