// SPDX-License-Identifier: MIT
#include "controls/label.h"

#include <utility>

#include <QPainter>

#include "accessibility/accessibility.h"
#include "controls/colors.h"
#include "files/names.h"

namespace forms {

// BackColor starts as the system button-face colour and ForeColor as the window-text colour; the
// header's defaults make a new label opaque, left-justified and showing its caption as given.
Label::Label(QWidget* parent, QString caption)
    : Control<QWidget>(parent)
    , m_caption(std::move(caption))
    , m_backColor(systemColor(vbButtonFace))
    , m_foreColor(systemColor(vbWindowText))
{
}

void Label::setCaption(const QString& caption)
{
    // Taken before the caption changes, so the announcement compares the drawn text before and
    // after, which is the displayName form when setShowsName is on.
    const QString before = shownText();
    m_caption = caption;
    update();
    announceTextChange(*this, before, shownText());
}

void Label::setBackStyle(int style)
{
    m_backStyle = style;
    update();
}

void Label::setBackColor(const QColor& color)
{
    m_backColor = color;
    update();
}

void Label::setForeColor(const QColor& color)
{
    m_foreColor = color;
    update();
}

void Label::setAlignment(int alignment)
{
    m_alignment = alignment;
    update();
}

void Label::setShowsName(bool showsName)
{
    m_showsName = showsName;
    update();
}

QString Label::shownText() const
{
    return m_showsName ? displayName(m_caption) : m_caption;
}

int Label::textFlags() const
{
    // Any alignment other than right or centre falls back to left. For example, vbCenter gives
    // AlignHCenter | AlignTop | TextWordWrap.
    int horizontal = Qt::AlignLeft;
    if (m_alignment == vbRightJustify)
        horizontal = Qt::AlignRight;
    else if (m_alignment == vbCenter)
        horizontal = Qt::AlignHCenter;
    return horizontal | Qt::AlignTop | Qt::TextWordWrap;
}

void Label::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Any BackStyle other than vbOpaque paints no background, so the container shows through.
    if (m_backStyle == vbOpaque)
        painter.fillRect(rect(), m_backColor);
    // A disabled label ignores ForeColor and takes the palette's disabled text colour.
    painter.setPen(isEnabled() ? m_foreColor : palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(rect(), textFlags(), shownText());
}

} // namespace forms
