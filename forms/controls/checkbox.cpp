// SPDX-License-Identifier: MIT
#include "controls/checkbox.h"

namespace forms {

// Wraps a two-state check box whose clicks go through dispatch to onClick. Its check state maps to
// the values 0, 1 and 2 in both directions.
CheckBox::CheckBox(QWidget* parent, const QString& caption)
    : Control<QCheckBox>(parent)
{
    setText(caption);
    setTristate(false);
    connect(this, &QCheckBox::clicked, this, [this] { dispatch(onClick); });
}

int CheckBox::Value() const
{
    switch (checkState()) {
    case Qt::Checked:
        return vbChecked;
    case Qt::PartiallyChecked:
        return vbGrayed;
    default:
        return vbUnchecked;
    }
}

void CheckBox::setValue(int value)
{
    // Grayed needs tristate, which the constructor turns off; nothing here turns it off again.
    if (value == vbGrayed)
        setTristate(true);
    setCheckState(value == vbChecked ? Qt::Checked : value == vbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

} // namespace forms
