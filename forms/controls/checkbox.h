// SPDX-License-Identifier: MIT
#pragma once

#include <QCheckBox>

#include "controls/control.h"

namespace forms {

/** Values of a check box. */
enum CheckValue : int { vbUnchecked = 0, vbChecked = 1, vbGrayed = 2 };

/** The check box control; Value is 0, 1 or 2. */
class CheckBox : public Control<QCheckBox> {
public:
    explicit CheckBox(QWidget* parent, const QString& caption = QString());

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    int Value() const;
    void setValue(int value);

protected:
    bool raisesClickOnRelease() const override { return false; }
};

} // namespace forms
