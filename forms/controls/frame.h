// SPDX-License-Identifier: MIT
#pragma once

#include <QGroupBox>

#include "controls/control.h"

namespace forms {

/** The frame control: a captioned border that groups the controls inside it. */
class Frame : public Control<QGroupBox> {
public:
    explicit Frame(QWidget* parent, const QString& caption = QString())
        : Control<QGroupBox>(parent)
    {
        setTitle(caption);
    }

    QString Caption() const { return title(); }
    void setCaption(const QString& caption) { setTitle(caption); }
};

} // namespace forms
