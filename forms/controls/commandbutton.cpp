// SPDX-License-Identifier: MIT
#include "controls/commandbutton.h"

#include <QIcon>

namespace forms {

// A push button that takes focus only by Tab and sends its clicks through dispatch to onClick.
// Setting the style, the picture or the disabled picture each rebuilds the icon, so they may be
// set in any order.
CommandButton::CommandButton(QWidget* parent, const QString& caption)
    : Control<QPushButton>(parent)
{
    setText(caption);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QPushButton::clicked, this, [this] { dispatch(onClick); });
}

void CommandButton::setStyle(int style)
{
    m_style = style;
    updateIcon();
}

void CommandButton::setPicture(const forms::Picture& picture)
{
    m_picture = picture;
    updateIcon();
}

void CommandButton::setDisabledPicture(const forms::Picture& picture)
{
    m_disabledPicture = picture;
    updateIcon();
}

void CommandButton::updateIcon()
{
    // An icon shows only for style 1 with a picture; otherwise it is cleared, even when a disabled
    // picture is set.
    if (m_style != 1 || m_picture.isNull()) {
        setIcon(QIcon());
        return;
    }
    QIcon icon;
    // The same pixmap serves the normal and active states, so hovering does not change the icon.
    icon.addPixmap(m_picture.pixmap(), QIcon::Normal);
    icon.addPixmap(m_picture.pixmap(), QIcon::Active);
    if (!m_disabledPicture.isNull())
        icon.addPixmap(m_disabledPicture.pixmap(), QIcon::Disabled);
    setIcon(icon);
    // The icon is drawn at the picture's own size.
    setIconSize(m_picture.size());
}

} // namespace forms
