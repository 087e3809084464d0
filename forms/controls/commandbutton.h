// SPDX-License-Identifier: MIT
#pragma once

#include <QPushButton>

#include "controls/control.h"
#include "controls/picture.h"

namespace forms {

/**
 * The command button. In graphical style it shows Picture while enabled and
 * DisabledPicture while disabled, centred on the button face.
 * @note Click comes from the button's own signal, so Space on a focused button clicks too.
 */
class CommandButton : public Control<QPushButton> {
public:
    explicit CommandButton(QWidget* parent, const QString& caption = QString());

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    /** 0 standard, 1 graphical. */
    void setStyle(int style);
    void setPicture(const forms::Picture& picture);
    void setDisabledPicture(const forms::Picture& picture);

protected:
    bool raisesClickOnRelease() const override { return false; }

private:
    void updateIcon();

    int m_style = 0;
    forms::Picture m_picture;
    forms::Picture m_disabledPicture;
};

} // namespace forms
