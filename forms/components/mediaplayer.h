// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QWidget>

#include "controls/control.h"
#include "media/mediaprobe.h"

class QAudioOutput;
class QFile;
class QLabel;
class QMediaPlayer;
class QSlider;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace forms {

class OpenFile;
class VideoView;

/**
 * The media player component: a display drawn by the component itself
 * (video, a panel for sound alone, or a message) and a transport bar of
 * its own (play/pause, stop, position with elapsed and total time, volume).
 * Empty until it is given a file; then it plays it.
 * @note Playback goes on while the control is hidden; only a new file name
 * or an empty one changes what plays.
 */
class MediaPlayer : public Control<QWidget> {
public:
    explicit MediaPlayer(QWidget* parent);
    ~MediaPlayer() override;

    QString FileName() const { return m_fileName; }
    /**
     * Opens the file, checks that it holds something playable and plays it
     * in place of the file before. An empty name stops and empties the player.
     * A failure that shows only while playing appears as a message in the display.
     * @note Returns at once: the file is checked here, but the engine is given
     * it a moment later, and of names set in quick succession only the last
     * (the engine's stop waits on the window's thread, up to a second each).
     * @throws RuntimeError 53, 76, 70, 75, 68 when the file cannot be opened,
     * 321 when it holds nothing playable; the file before then plays on.
     */
    void setFileName(const QString& path);

    bool FullScreenMode() const { return m_fullScreenMode; }
    /**
     * On, the display leaves the control for a frameless window of its own
     * that covers the screen the control is on; off, it returns. Esc or a
     * double-click in that window turns the mode off.
     */
    void setFullScreenMode(bool on);

    /** Raised after the player left full-screen mode by itself (Esc, a double-click, its window closed). */
    Handler onFullScreenLeft;

    /** The playback engine, for what the transport bar does not show; made when first needed. */
    QMediaPlayer* playback() { return engine(); }
    /** The display; a window of its own in full-screen mode. */
    VideoView* display() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createTransportBar();
    void connectTransport();
    QMediaPlayer* engine();
    void connectEngine();
    void unload();
    void handOver();
    void settle();
    void showContent();
    void showFailure();
    void updateButtons();
    void updateDuration(qint64 duration);
    void updatePosition(qint64 position);
    void seekToSlider();
    void enterFullScreen();
    void leaveFullScreen();

    QString m_fileName;
    std::unique_ptr<OpenFile> m_file;
    std::unique_ptr<QFile> m_stream; ///< reads through m_file's descriptor, so goes first
    std::unique_ptr<OpenFile> m_pendingFile; ///< checked, not yet given to the engine
    std::unique_ptr<QFile> m_pendingStream;
    QTimer* m_handOver = nullptr;
    MediaInfo m_info;
    bool m_fullScreenMode = false;
    // The engine and its sound output are made when a file is first played: starting them costs
    // the window's first show a tenth of a second and its memory some megabytes.
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    VideoView* m_view = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QToolButton* m_play = nullptr;
    QToolButton* m_stop = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QSlider* m_volume = nullptr;
};

} // namespace forms
