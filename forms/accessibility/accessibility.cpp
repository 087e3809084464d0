// SPDX-License-Identifier: MIT
#include "accessibility/accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include "accessibility/controlaccessible.h"
#include "accessibility/listaccessible.h"
#include "accessibility/textviewaccessible.h"
#include "components/richtextbox.h"
#include "controls/checkbox.h"
#include "controls/commandbutton.h"
#include "controls/image.h"
#include "controls/label.h"
#include "controls/picturebox.h"
#include "controls/textbox.h"
#include "lists/dirlistbox.h"
#include "lists/filelistbox.h"
#include "text/scrollingtextview.h"
#include "windows/form.h"

namespace forms {

namespace {

constexpr const char* kMenuProperty = "formsPresentedAsMenu";

bool isControl(QWidget* widget)
{
    return dynamic_cast<Label*>(widget) || dynamic_cast<Image*>(widget) || dynamic_cast<PictureBox*>(widget)
        || dynamic_cast<CommandButton*>(widget) || dynamic_cast<CheckBox*>(widget);
}

/**
 * The runtime's interfaces, by what the object is (its classes have no meta
 * objects of their own, so the class name Qt passes says too little).
 * Anything else gets Qt's own interface.
 */
QAccessibleInterface* runtimeInterface(const QString& /*className*/, QObject* object)
{
    // Only widgets are looked at, found among the application's by address alone: the web engine's own
    // objects come from a library built without type information, which no cast or call may read.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): compared, never used, until known a widget
    if (!QApplication::allWidgets().contains(reinterpret_cast<QWidget*>(object)))
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (dynamic_cast<Form*>(widget))
        return new FormAccessible(widget);
    if (auto* box = qobject_cast<QMessageBox*>(widget))
        return new AlertAccessible(box);
    if (isControl(widget))
        return new ControlAccessible(widget);
    if (dynamic_cast<TextBox*>(widget) || dynamic_cast<RichTextBox*>(widget))
        return new WrapperAccessible(widget);
    if (auto* view = dynamic_cast<ScrollingTextView*>(widget))
        return new TextViewAccessible(view);
    if (auto* list = dynamic_cast<FileListBox*>(widget))
        return new ListAccessible(list, ListAccessible::Clicks);
    if (auto* list = dynamic_cast<DirListBox*>(widget))
        return new ListAccessible(list, ListAccessible::ClicksAndOpens);
    return nullptr;
}

void sendButton(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

/** True while a modal window keeps the mouse from the widget's window. */
bool blockedByModal(const QWidget& widget)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    // A window the modal one opened (its owner chain leads to it) still takes clicks.
    const QWidget* window = widget.window();
    while (window) {
        if (window == modal)
            return false;
        const QWidget* owner = window->parentWidget();
        window = owner ? owner->window() : nullptr;
    }
    return true;
}

} // namespace

void installAccessibility()
{
    // Screen readers pick their voice by the application's locale, which Qt's bridge reports.
    QLocale::setDefault(QLocale(QLocale::Slovak, QLocale::Slovakia));
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(runtimeInterface);
}

void presentAsMenu(QWidget& container)
{
    container.setProperty(kMenuProperty, true);
}

bool isPresentedAsMenu(const QWidget& container)
{
    return container.property(kMenuProperty).toBool();
}

void clickLikeMouse(QWidget& widget, QPoint at)
{
    QTimer::singleShot(0, &widget, [target = QPointer<QWidget>(&widget), at] {
        if (blockedByModal(*target))
            return;
        sendButton(*target, QEvent::MouseButtonPress, at, Qt::LeftButton);
        // The press may have closed the window the control was on.
        if (target)
            sendButton(*target, QEvent::MouseButtonRelease, at, Qt::NoButton);
    });
}

void clickLikeMouse(QWidget& widget)
{
    clickLikeMouse(widget, widget.rect().center());
}

void doubleClickLikeMouse(QWidget& widget, QPoint at)
{
    QTimer::singleShot(0, &widget, [target = QPointer<QWidget>(&widget), at] {
        if (blockedByModal(*target))
            return;
        const QEvent::Type steps[] = { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease };
        for (const QEvent::Type step : steps) {
            if (!target)
                return;
            const bool down = step != QEvent::MouseButtonRelease;
            sendButton(*target, step, at, down ? Qt::LeftButton : Qt::NoButton);
        }
    });
}

void announceTextChange(QWidget& widget, const QString& before, const QString& after)
{
    if (!QAccessible::isActive() || before == after)
        return;
    announceNameChange(widget);
    QAccessibleTextUpdateEvent update(&widget, 0, before, after);
    QAccessible::updateAccessibility(&update);
}

void announceVisibleTextChange(QWidget& widget)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(&widget, QAccessible::VisibleDataChanged);
    QAccessible::updateAccessibility(&event);
}

void announceCaret(QWidget& widget, int caret)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent event(&widget, caret);
    QAccessible::updateAccessibility(&event);
}

void announceNameChange(QWidget& widget)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(&widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace forms
