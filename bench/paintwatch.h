// SPDX-License-Identifier: MIT
// Tells a benchmark when a widget it watches has painted.
#pragma once

#include <QEvent>
#include <QObject>

namespace bench {

/** Notes the paints of a widget. */
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace bench
