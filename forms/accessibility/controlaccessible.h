// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>
#include <QWidget>

namespace forms {

/**
 * A widget whose one action, press, clicks it as the mouse does, offered
 * only while a click on it runs something.
 */
class PressableAccessible : public QAccessibleWidget {
public:
    void* interface_cast(QAccessible::InterfaceType type) override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    // The window has no keyboard handling of its own: no key presses these widgets.
    QStringList keyBindingsForAction(const QString& /*action*/) const override { return QStringList(); }

protected:
    using QAccessibleWidget::QAccessibleWidget;
    /** True when a mouse click on the widget runs something. */
    virtual bool takesClicks() const = 0;
};

/**
 * A control of the runtime as assistive technology reads it: labels, images,
 * picture boxes, command buttons and check boxes.
 * @note Role, name and action follow what the control is now: a label that
 * takes clicks is a push button (a menu item in a container presented as a
 * menu), named by its tooltip, else its caption without leading spaces
 * (a picture without either: by its file, else by its window's caption); its
 * one action, press, clicks it as the mouse does. A label without clicks is a
 * label whose caption is its name and text; an image without clicks is an
 * image named by the file its picture came from.
 */
class ControlAccessible : public PressableAccessible, public QAccessibleTextInterface {
public:
    explicit ControlAccessible(QWidget* widget);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The caption, read as text: no selection, the caret at its start.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int /*startOffset*/, int /*endOffset*/) override { }
    void removeSelection(int /*selectionIndex*/) override { }
    void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override { }
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override { }
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    /** Buttons always take clicks. */
    bool takesClicks() const override;
    /** The text the control shows as its caption; empty for controls without one. */
    QString caption() const;
    bool readsAsText() const;
};

/**
 * A form: a frame (a fixed dialog: a dialog) named by its caption, or by
 * the program's title while it has none; press clicks its own area when it
 * takes clicks.
 */
class FormAccessible : public PressableAccessible {
public:
    explicit FormAccessible(QWidget* form);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text type) const override;

private:
    bool takesClicks() const override;
};

/**
 * A control that only wraps a Qt widget of its own (a text box's editor, the
 * rich-text component's views): a filler without a name, which screen readers
 * pass over, instead of one named after the frame around it.
 */
class WrapperAccessible : public QAccessibleWidget {
public:
    explicit WrapperAccessible(QWidget* wrapper)
        : QAccessibleWidget(wrapper, QAccessible::Client)
    {
    }

    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Name ? widget()->accessibleName() : QAccessibleWidget::text(type);
    }
};

/** A message box: an alert named by its title, its prompt as description. */
class AlertAccessible : public QAccessibleWidget {
public:
    explicit AlertAccessible(QWidget* box);

    QString text(QAccessible::Text type) const override;
};

} // namespace forms
