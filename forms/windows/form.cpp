// SPDX-License-Identifier: MIT
#include "windows/form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "controls/colors.h"
#include "controls/control.h"
#include "timers/timer.h"

namespace forms {

namespace {

// Implements the top-level window. Property setters store a value, then reapply the window flags
// or geometry, or repaint. Load, Show and Unload drive the lifecycle through the m_loaded,
// m_placed and m_unloaded flags. Show loads the form first and places it only on its first
// showing. Both Unload and a window-manager close disable every child Timer and schedule deletion.
// screenOf falls back to the primary screen when the widget has none yet.
QScreen* screenOf(const QWidget* widget)
{
    QScreen* screen = widget->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

Form::Form()
    : QWidget(nullptr)
    , m_backColor(systemColor(vbButtonFace))
{
    // Qt is not left to delete the form on close, because Unload and closeEvent call deleteLater
    // themselves after marking the form unloaded.
    setAttribute(Qt::WA_DeleteOnClose, false);
    applyWindowFlags();
}

Form::~Form() = default;

void Form::setBorderStyle(int style)
{
    m_borderStyle = style;
    applyWindowFlags();
}

void Form::setClientSize(int width, int height)
{
    m_clientSize = QSize(width, height);
    applyGeometry();
}

void Form::setShowInTaskbar(bool show)
{
    m_showInTaskbar = show;
    applyWindowFlags();
}

void Form::setControlBox(bool controlBox)
{
    m_controlBox = controlBox;
    applyWindowFlags();
}

void Form::setPicture(const forms::Picture& picture)
{
    m_picture = picture;
    update();
}

void Form::setBackColor(const QColor& color)
{
    m_backColor = color;
    update();
}

void Form::setMousePointer(int pointer)
{
    m_mousePointer = pointer;
    if (pointer == vbHourglass)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void Form::setWindowState(int state)
{
    m_windowState = state;
    // A hidden form only records the state, and Show reads it when it next shows the form.
    if (!isVisible())
        return;
    if (state == vbMinimized) {
        showMinimized();
        return;
    }
    applyGeometry();
    showNormal();
}

void Form::Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    Form_Load();
}

void Form::Show()
{
    Load();
    if (m_unloaded)
        return; // Form_Load unloaded the form itself
    // The form is placed only once, so later calls keep wherever the window has been moved since.
    if (!m_placed) {
        applyGeometry();
        m_placed = true;
    }
    if (m_windowState == vbMinimized)
        showMinimized();
    else
        show();
    raise();
    activateWindow();
}

void Form::Unload()
{
    if (m_unloaded)
        return;
    // This is set before anything else, so a nested or repeated Unload returns at once and FormRef
    // already treats this instance as gone.
    m_unloaded = true;
    // findChildren searches recursively, so timers nested inside child controls stop too.
    for (Timer* timer : findChildren<Timer*>())
        timer->setEnabled(false);
    // Hidden now, so that a message box shown next never has this window behind it.
    hide();
    deleteLater();
}

void Form::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backColor);
    if (!m_picture.isNull())
        painter.drawPixmap(0, 0, m_picture.pixmap());
}

void Form::closeEvent(QCloseEvent* event)
{
    bool cancel = false;
    dispatch([&] { Form_QueryUnload(cancel); });
    // Form_QueryUnload may have set cancel, and ignoring the event keeps the window open and
    // loaded.
    if (cancel) {
        event->ignore();
        return;
    }
    // Closing through the window manager unloads the form, as Unload does.
    event->accept();
    if (!m_unloaded) {
        m_unloaded = true;
        for (Timer* timer : findChildren<Timer*>())
            timer->setEnabled(false);
        deleteLater();
    }
}

void Form::mousePressEvent(QMouseEvent* event)
{
    // Remembers whether the press was the left button, so the release can tell a click apart.
    m_leftPressed = event->button() == Qt::LeftButton;
    dispatch(onMouseDown);
}

void Form::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press and a release inside the form. Pressing, dragging outside and
    // releasing gives MouseUp without Click.
    const bool click
        = event->button() == Qt::LeftButton && m_leftPressed && rect().contains(event->position().toPoint());
    m_leftPressed = false;
    dispatch(onMouseUp);
    if (click)
        dispatch(onClick);
}

void Form::applyWindowFlags()
{
    Qt::WindowFlags flags = m_showInTaskbar ? Qt::Window : Qt::Tool;
    if (m_borderStyle == vbBSNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (m_controlBox) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            // FixedDialog keeps only the close button, FixedSingle adds minimise, and Sizable adds
            // both minimise and maximise.
            if (m_borderStyle == vbSizable || m_borderStyle == vbFixedSingle)
                flags |= Qt::WindowMinimizeButtonHint;
            if (m_borderStyle == vbSizable)
                flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    // setWindowFlags hides a visible widget, so the widget is shown again afterwards.
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible)
        show();
}

QRect Form::normalGeometry() const
{
    const QRect screen = screenOf(this)->availableGeometry();
    QRect geometry(QPoint(0, 0), m_clientSize);
    switch (m_startUpPosition) {
    // For example, a 1920 x 1040 available area and a 498 x 356 client give left = (1920 - 498) /
    // 2 = 711 and top = (1040 - 356) / 2 = 342.
    case vbStartUpScreen:
    case vbStartUpOwner:
        // Whole pixels towards the top-left, as the classic runtime rounds.
        geometry.moveTopLeft(QPoint(screen.x() + (screen.width() - m_clientSize.width()) / 2,
            screen.y() + (screen.height() - m_clientSize.height()) / 2));
        break;
    case vbStartUpWindowsDefault:
        geometry.moveTopLeft(screen.topLeft() + QPoint(32, 32));
        break;
    default:
        geometry.moveTopLeft(pos());
        break;
    }
    return geometry;
}

void Form::applyGeometry()
{
    if (m_windowState == vbMaximized) {
        // A borderless maximised form covers the whole screen, taskbar included.
        QScreen* screen = screenOf(this);
        const QRect area = m_borderStyle == vbBSNone ? screen->geometry() : screen->availableGeometry();
        // Limits left by an earlier setFixedSize are lifted first, or setGeometry would be clamped
        // to them.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setGeometry(area);
        return;
    }
    const QRect geometry = normalGeometry();
    // Only Sizable can be resized by the user, and every other style gets a fixed size.
    if (m_borderStyle == vbSizable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(geometry.size());
    } else {
        setFixedSize(geometry.size());
    }
    if (m_startUpPosition != vbStartUpManual)
        move(geometry.topLeft());
}

} // namespace forms
