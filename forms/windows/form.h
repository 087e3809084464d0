// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QIcon>
#include <QSize>
#include <QWidget>

#include "controls/control.h"
#include "controls/picture.h"
#include "runtime/events.h"

namespace forms {

/** BorderStyle values of a form. */
enum BorderStyle : int { vbBSNone = 0, vbFixedSingle = 1, vbSizable = 2, vbFixedDialog = 3 };
/** StartUpPosition values: where the runtime places a form on its first Show. */
enum StartUpPosition : int {
    vbStartUpManual = 0,
    vbStartUpOwner = 1,
    vbStartUpScreen = 2,
    vbStartUpWindowsDefault = 3
};
/** WindowState values. */
enum WindowState : int { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };

/**
 * A form: a top-level window with design properties, loaded on first use.
 * Derived forms set their design in the constructor and put their start-up
 * code in Form_Load().
 * @note The runtime places windows itself (centred, maximised to the
 * screen), so they land in the same place with or without a window manager.
 * Forms are plain windows, never dialogs: Enter and Esc mean nothing unless
 * the form says so.
 */
class Form : public QWidget {
public:
    Form();
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    void setStartUpPosition(int position) { m_startUpPosition = position; }
    /** The size of the client area in the window's normal state. */
    void setClientSize(int width, int height);
    QSize clientSize() const { return m_clientSize; }
    int WindowState() const { return m_windowState; }
    void setWindowState(int state);
    bool ShowInTaskbar() const { return m_showInTaskbar; }
    void setShowInTaskbar(bool show);
    bool ControlBox() const { return m_controlBox; }
    void setControlBox(bool controlBox);
    void setIcon(const QIcon& icon) { setWindowIcon(icon); }

    const forms::Picture& Picture() const { return m_picture; }
    void setPicture(const forms::Picture& picture);
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor& color);
    int MousePointer() const { return m_mousePointer; }
    void setMousePointer(int pointer);

    /** Runs Form_Load once, if it has not run yet. */
    void Load();
    bool isLoaded() const { return m_loaded; }
    /** Loads the form if needed, places it on its first showing, shows it and brings it to the front. */
    void Show();
    /**
     * Hides the form at once, stops its timers and deletes it later; the
     * form counts as gone from now on (FormRef makes a new one).
     */
    void Unload();
    bool isUnloaded() const { return m_unloaded; }

    /** Click on the form's own area (left button); MouseDown and MouseUp for any button. */
    Handler onClick;
    Handler onMouseDown;
    Handler onMouseUp;

protected:
    /** The form's Load event procedure. */
    virtual void Form_Load() { }
    /**
     * A close request from the window manager (its close button, Alt+F4, the
     * taskbar). Setting cancel to true keeps the form loaded; otherwise the
     * form unloads as Unload does.
     */
    virtual void Form_QueryUnload(bool& cancel) { (void)cancel; }

    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyWindowFlags();
    void applyGeometry();
    QRect normalGeometry() const;

    int m_borderStyle = vbSizable;
    int m_startUpPosition = vbStartUpWindowsDefault;
    int m_windowState = vbNormal;
    bool m_showInTaskbar = true;
    bool m_controlBox = true;
    QSize m_clientSize { 320, 240 };
    forms::Picture m_picture;
    QColor m_backColor;
    int m_mousePointer = 0;
    bool m_loaded = false;
    bool m_placed = false;
    bool m_unloaded = false;
    bool m_leftPressed = false;
};

} // namespace forms
