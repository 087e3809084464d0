// SPDX-License-Identifier: MIT
#include "accessibility/controlaccessible.h"

#include <QMessageBox>
#include <QWindow>

#include "accessibility/accessibility.h"
#include "controls/checkbox.h"
#include "controls/commandbutton.h"
#include "controls/image.h"
#include "controls/label.h"
#include "controls/picturebox.h"
#include "files/names.h"
#include "runtime/app.h"
#include "windows/form.h"

namespace forms {

namespace {

// Skips every leading whitespace character and returns the rest, so an empty or all-space text
// gives an empty string, which text() then treats as no caption; for example "  Open" becomes
// "Open".
QString withoutLeadingSpaces(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && text.at(first).isSpace())
        ++first;
    return text.mid(first);
}

// Command buttons and check boxes count as buttons, which takesClicks() treats as clickable
// whatever handlers they have.
bool isButton(const QWidget* widget)
{
    return dynamic_cast<const CommandButton*>(widget) || dynamic_cast<const CheckBox*>(widget);
}

// Only the direct parent is checked: a control nested deeper inside a container presented as a
// menu does not read as a menu item.
bool inMenu(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    return parent && isPresentedAsMenu(*parent);
}

} // namespace

// The action interface is offered only while takesClicks() holds, so a control whose click
// handling goes away stops showing an action; every other interface comes from QAccessibleWidget.
void* PressableAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return takesClicks() ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    return QAccessibleWidget::interface_cast(type);
}

QStringList PressableAccessible::actionNames() const
{
    return takesClicks() ? QStringList { pressAction() } : QStringList();
}

// takesClicks() is checked again at the moment of the call, because it can change between listing
// and doing the action; any other action name is ignored.
void PressableAccessible::doAction(const QString& action)
{
    if (action == pressAction() && takesClicks())
        clickLikeMouse(*widget());
}

ControlAccessible::ControlAccessible(QWidget* widget)
    : PressableAccessible(widget)
{
}

// Buttons answer first; any other control takes clicks only if it implements ControlEvents and
// that reports clicks, so a widget that is neither gives false.
bool ControlAccessible::takesClicks() const
{
    if (isButton(widget()))
        return true;
    const auto* events = dynamic_cast<const ControlEvents*>(widget());
    return events && events->takesClicks();
}

QString ControlAccessible::caption() const
{
    if (const auto* label = dynamic_cast<const Label*>(widget()))
        return label->shownText();
    if (const auto* button = dynamic_cast<const QAbstractButton*>(widget()))
        return button->text();
    return QString();
}

bool ControlAccessible::readsAsText() const
{
    return dynamic_cast<const Label*>(widget()) != nullptr;
}

// Order decides the role: a check box stays a check box even when clickable or in a menu, and a
// container presented as a menu is a popup menu before its clicks are asked. For example, a
// clickable Label whose parent is presented as a menu reads as MenuItem, and the same label
// elsewhere reads as Button.
QAccessible::Role ControlAccessible::role() const
{
    if (dynamic_cast<const CheckBox*>(widget()))
        return QAccessible::CheckBox;
    if (isPresentedAsMenu(*widget()))
        return QAccessible::PopupMenu;
    if (takesClicks())
        return inMenu(widget()) ? QAccessible::MenuItem : QAccessible::Button;
    if (dynamic_cast<const Label*>(widget()))
        return QAccessible::StaticText;
    if (dynamic_cast<const Image*>(widget()))
        return QAccessible::Graphic;
    return QAccessible::Grouping;
}

// The name is tried in order: explicit accessible name, tooltip, file of an image without clicks,
// caption without leading spaces. For example, a clickable image with no tooltip, caption or
// picture source gets its window's title with whitespace simplified.
QString ControlAccessible::text(QAccessible::Text type) const
{
    const QWidget* control = widget();
    const auto* image = dynamic_cast<const Image*>(control);
    if (type == QAccessible::Name) {
        if (!control->accessibleName().isEmpty())
            return control->accessibleName();
        if (!control->toolTip().isEmpty())
            return control->toolTip();
        if (image && !takesClicks())
            return displayFileName(image->Picture().sourcePath());
        QString shown = withoutLeadingSpaces(caption());
        // A control without clicks returns its caption even when empty; only a clickable control
        // that shows nothing goes on to the fallbacks below.
        if (!shown.isEmpty() || !takesClicks())
            return shown;
        // A picture that takes clicks and says nothing: its file, else the window it closes or serves.
        if (image && !image->Picture().sourcePath().isEmpty())
            return displayFileName(image->Picture().sourcePath());
        return control->window()->windowTitle().simplified();
    }
    // An image without clicks is described by displayName() of its source, while its name uses
    // displayFileName().
    if (type == QAccessible::Description) {
        if (!control->accessibleDescription().isEmpty())
            return control->accessibleDescription();
        if (image && !takesClicks())
            return displayName(image->Picture().sourcePath());
        return QString();
    }
    return QAccessibleWidget::text(type);
}

QAccessible::State ControlAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Value vbChecked sets checked and vbGrayed sets mixed; any other value leaves both false.
    if (const auto* box = dynamic_cast<const CheckBox*>(widget())) {
        state.checkable = true;
        state.checked = box->Value() == vbChecked;
        state.checkStateMixed = box->Value() == vbGrayed;
    }
    if (readsAsText() && !takesClicks())
        state.readOnly = true;
    return state;
}

// Only labels hand out the text interface, so their caption is read as text; any other control
// gets nullptr for it.
void* ControlAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return readsAsText() ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    return PressableAccessible::interface_cast(type);
}

void ControlAccessible::selection(int /*selectionIndex*/, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

// Offsets index the caption with its leading spaces kept, unlike the name; for caption "  Hi",
// offsets 2 to 4 give "Hi".
QString ControlAccessible::text(int startOffset, int endOffset) const
{
    return caption().mid(startOffset, endOffset - startOffset);
}

// Counts leading spaces too, so the count agrees with the offsets of text(int, int).
int ControlAccessible::characterCount() const
{
    return static_cast<int>(caption().size());
}

QRect ControlAccessible::characterRect(int /*offset*/) const
{
    return QRect();
}

int ControlAccessible::offsetAtPoint(const QPoint& /*point*/) const
{
    return -1;
}

// A single run covering the whole caption, with no attributes.
QString ControlAccessible::attributes(int /*offset*/, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

FormAccessible::FormAccessible(QWidget* form)
    : PressableAccessible(form)
{
}

bool FormAccessible::takesClicks() const
{
    // The cast relies on this interface being made only for a Form; any of the three handlers
    // being set means a press does something.
    const auto* form = static_cast<const Form*>(widget());
    return form->onClick || form->onMouseDown || form->onMouseUp;
}

QAccessible::Role FormAccessible::role() const
{
    const auto* form = static_cast<const Form*>(widget());
    // Only the fixed-dialog border style reads as Dialog; every other style reads as Window.
    return form->BorderStyle() == vbFixedDialog ? QAccessible::Dialog : QAccessible::Window;
}

QString FormAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name) {
        if (!widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        const QString caption = static_cast<const Form*>(widget())->Caption();
        // An empty caption falls back to the program's title.
        return caption.isEmpty() ? App::Title() : caption;
    }
    return QAccessibleWidget::text(type);
}

AlertAccessible::AlertAccessible(QWidget* box)
    : QAccessibleWidget(box, QAccessible::AlertMessage)
{
}

QString AlertAccessible::text(QAccessible::Text type) const
{
    const auto* box = static_cast<const QMessageBox*>(widget());
    if (type == QAccessible::Name)
        return box->windowTitle();
    if (type == QAccessible::Description)
        return box->text();
    return QAccessibleWidget::text(type);
}

} // namespace forms
