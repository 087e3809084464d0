// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVideoFrame>
#include <QWidget>

class QPainter;
class QVideoSink;

namespace forms {

/**
 * The media player's display, painted by the widget itself so that
 * controls laid over it stay visible and a grab of the window shows the
 * picture: the video frames (aspect ratio kept, black bars), a calm panel
 * for a file without picture (a note, its title and duration), or a
 * message when playback failed.
 */
class VideoView : public QWidget {
public:
    /** What the view shows. */
    enum class Content { Nothing, Video, Audio, Message };

    explicit VideoView(QWidget* parent);
    ~VideoView() override;

    /**
     * Where the playback engine sends its frames; made when first asked for,
     * as making one starts the multimedia backend.
     */
    QVideoSink* videoSink();

    /** Black, with no frame kept from before. */
    void showNothing();
    /** The latest frame, from now on every frame as it comes. */
    void showVideo();
    /** The panel of a file without picture. */
    void showAudio(const QString& title, const QString& duration);
    /** A message in place of the picture. */
    void showMessage(const QString& message);

    Content content() const { return m_content; }
    /** The audio panel's title. */
    QString title() const { return m_title; }
    /** The audio panel's duration, or the message. */
    QString detail() const { return m_detail; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void takeFrame(const QVideoFrame& frame);
    void paintVideo(QPainter& painter);
    void paintAudio(QPainter& painter);
    void paintMessage(QPainter& painter);

    QVideoSink* m_sink = nullptr;
    QVideoFrame m_frame;
    Content m_content = Content::Nothing;
    QString m_title;
    QString m_detail;
};

} // namespace forms
