// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace forms {

/**
 * Registers the runtime's accessible interfaces with Qt, so that assistive
 * technology (through Qt's bridge to the accessibility bus) reads every
 * control with a role, a name and an action, and makes Slovak the
 * application's language, so that a screen reader picks a Slovak voice.
 * @note Nothing changes on screen; Qt's bridge turns itself on when a screen
 * reader runs (or with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).
 */
void installAccessibility();

/**
 * Presents a container as a menu: it reads as a popup menu, and its controls
 * that take clicks as its items.
 */
void presentAsMenu(QWidget& container);
/** True for a container presented as a menu. */
bool isPresentedAsMenu(const QWidget& container);

/**
 * Clicks a widget as the left mouse button does at a point of it: a press
 * and a release, sent to it through the application, so that exactly the
 * steps of a mouse click run, in their order.
 * @note The click runs on the next turn of the event loop, never inside the
 * caller: an action asked for over the accessibility bus returns at once
 * even when the click opens a modal window.
 */
void clickLikeMouse(QWidget& widget, QPoint at);
/** The same click at the widget's centre. */
void clickLikeMouse(QWidget& widget);
/** A double click (press, release, double-click press, release) at a point, on the next turn. */
void doubleClickLikeMouse(QWidget& widget, QPoint at);

/** Tells assistive technology that a control's text (and the name it reads) changed. */
void announceTextChange(QWidget& widget, const QString& before, const QString& after);
/** Tells assistive technology that the text in sight of a view changed (it scrolled, or shows another file). */
void announceVisibleTextChange(QWidget& widget);
/** Tells assistive technology where the caret of a view now is, in the text in sight. */
void announceCaret(QWidget& widget, int caret);
/** Tells assistive technology that a control's name changed. */
void announceNameChange(QWidget& widget);

} // namespace forms
