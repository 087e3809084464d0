// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "controls/control.h"

class QLabel;
class QSlider;
class QToolButton;

namespace forms {

/**
 * The media player component: a video area drawn by the component itself
 * and a transport bar of its own (play/pause, stop, position with elapsed
 * and total time, volume). Empty until it is given a file.
 */
class MediaPlayer : public Control<QWidget> {
public:
    explicit MediaPlayer(QWidget* parent);
    ~MediaPlayer() override;

    QString FileName() const { return m_fileName; }
    /** Takes the file to play. */
    void setFileName(const QString& path);
    bool FullScreenMode() const { return m_fullScreenMode; }

protected:
    /** The transport bar's widgets, for the playback that comes with a file. */
    QToolButton* playButton() const { return m_play; }

private:
    QString m_fileName;
    bool m_fullScreenMode = false;
    QWidget* m_videoArea = nullptr;
    QToolButton* m_play = nullptr;
    QToolButton* m_stop = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QSlider* m_volume = nullptr;
};

} // namespace forms
