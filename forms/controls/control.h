// SPDX-License-Identifier: MIT
#pragma once

#include <QMouseEvent>
#include <QWidget>

#include "runtime/events.h"

namespace forms {

/** The MousePointer values the programs use. */
enum MousePointer : int { vbDefault = 0, vbHourglass = 11 };

/**
 * The event procedures of a control, apart from the widget that draws it,
 * so that the runtime can ask any control whether it takes clicks.
 */
class ControlEvents {
public:
    Handler onClick;
    Handler onMouseDown;
    Handler onMouseUp;
    Handler onMouseMove;

    /** True when a mouse button over the control runs an event procedure. */
    bool takesClicks() const { return onClick || onMouseDown || onMouseUp; }

protected:
    ControlEvents() = default;
    ControlEvents(const ControlEvents&) = default;
    ControlEvents& operator=(const ControlEvents&) = default;
    ControlEvents(ControlEvents&&) = default;
    ControlEvents& operator=(ControlEvents&&) = default;
    virtual ~ControlEvents() = default;
};

/**
 * What every control shares: pixel geometry, visibility, tooltip and the mouse events.
 * @note Click is the left button, pressed and released over the control;
 * MouseDown and MouseUp come for any button; MouseMove has tracking on.
 * Base is the Qt widget the control is drawn by.
 */
template <class Base> class Control : public Base, public ControlEvents {
public:
    explicit Control(QWidget* parent)
        : Base(parent)
    {
        this->setMouseTracking(true);
    }

    /** Places the control in its container's pixels. */
    void Move(int left, int top, int width, int height) { this->setGeometry(left, top, width, height); }
    int Left() const { return this->x(); }
    int Top() const { return this->y(); }
    int Width() const { return this->width(); }
    int Height() const { return this->height(); }

    /** The control's own Visible property, whatever its container shows. */
    bool Visible() const { return !this->isHidden(); }
    bool Enabled() const { return this->isEnabled(); }

    QString ToolTipText() const { return this->toolTip(); }
    void setToolTipText(const QString& text) { this->setToolTip(text); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_leftPressed = true;
        Base::mousePressEvent(event);
        // Handled here: a container must not see its control's events as its own.
        event->accept();
        dispatch(onMouseDown);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool click
            = event->button() == Qt::LeftButton && m_leftPressed && this->rect().contains(event->position().toPoint());
        if (event->button() == Qt::LeftButton)
            m_leftPressed = false;
        Base::mouseReleaseEvent(event);
        event->accept();
        dispatch(onMouseUp);
        if (click && raisesClickOnRelease())
            dispatch(onClick);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        Base::mouseMoveEvent(event);
        event->accept();
        dispatch(onMouseMove);
    }

    /** Buttons raise Click from their own signal, which also covers the keyboard. */
    virtual bool raisesClickOnRelease() const { return true; }

private:
    bool m_leftPressed = false;
};

} // namespace forms
