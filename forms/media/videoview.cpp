// SPDX-License-Identifier: MIT
#include "media/videoview.h"

#include <algorithm>

#include <QImage>
#include <QPainter>
#include <QVideoSink>

namespace forms {

namespace {

// The panel colours serve the audio panel and the message; video and the empty view paint plain
// black instead.
const QColor kPanelColor(0x1e, 0x24, 0x2c);
const QColor kGlyphColor(0x5c, 0x6b, 0x7c);
const QColor kTitleColor(0xd8, 0xdd, 0xe3);
const QColor kDetailColor(0x8d, 0x98, 0xa5);
// Inset in pixels on each side of the audio panel and the message; also the gap under the note
// glyph, and half of it under the title.
constexpr int kMargin = 12;

// Bold is set either way, so a bold base comes back plain unless bold is asked for.
QFont scaledFont(const QFont& base, double factor, bool bold = false)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

/** The largest rectangle of the image's shape that fits the area, centred. */
QRect fittedRect(const QSize& image, const QRect& area)
{
    // Example: a 1920x1080 image in an 800x600 area at (0,0) scales to 800x450 and is placed at
    // (0,75), leaving 75-pixel bars above and below.
    const QSize size = image.scaled(area.size(), Qt::KeepAspectRatio);
    return { QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2),
        size };
}

} // namespace

VideoView::VideoView(QWidget* parent)
    : QWidget(parent)
{
    // Every content mode fills the whole rectangle first, so Qt need not clear the background
    // before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoView::~VideoView() = default;

QVideoSink* VideoView::videoSink()
{
    // Made once and owned by the view as its child; later calls return the same sink.
    if (!m_sink) {
        m_sink = new QVideoSink(this);
        // Frames come from the engine's own thread; the connection queues them to this one.
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) { takeFrame(frame); });
    }
    return m_sink;
}

void VideoView::showNothing()
{
    m_content = Content::Nothing;
    // Dropping the frame keeps a later showVideo() from showing a picture of the previous file
    // before a new frame arrives.
    m_frame = QVideoFrame();
    m_title.clear();
    m_detail.clear();
    update();
}

void VideoView::showVideo()
{
    m_content = Content::Video;
    update();
}

void VideoView::showAudio(const QString& title, const QString& duration)
{
    m_content = Content::Audio;
    m_title = title;
    m_detail = duration;
    update();
}

void VideoView::showMessage(const QString& message)
{
    m_content = Content::Message;
    // Only the detail changes: the title of an earlier showAudio() stays and title() still returns
    // it.
    m_detail = message;
    update();
}

void VideoView::takeFrame(const QVideoFrame& frame)
{
    // Kept while other content is shown, so a switch to video has the latest picture at once.
    m_frame = frame;
    if (m_content == Content::Video)
        update();
}

void VideoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    switch (m_content) {
    case Content::Video:
        paintVideo(painter);
        break;
    case Content::Audio:
        paintAudio(painter);
        break;
    case Content::Message:
        paintMessage(painter);
        break;
    case Content::Nothing:
        painter.fillRect(rect(), Qt::black);
        break;
    }
}

void VideoView::paintVideo(QPainter& painter)
{
    painter.fillRect(rect(), Qt::black);
    // Converted only when painted: a hidden player keeps playing without the cost.
    const QImage image = m_frame.toImage();
    if (image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedRect(image.size(), rect()), image);
}

void VideoView::paintAudio(QPainter& painter)
{
    painter.fillRect(rect(), kPanelColor);
    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // The upper half of the inset area holds the note glyph at two thirds of that height, at least
    // one pixel; e.g. a 324-pixel widget gives a 300 area, a 150 band and a 100-pixel glyph.
    const int glyphHeight = area.height() / 2;
    painter.setPen(kGlyphColor);
    QFont glyphFont = font();
    glyphFont.setPixelSize(std::max(glyphHeight * 2 / 3, 1));
    painter.setFont(glyphFont);
    painter.drawText(QRect(area.x(), area.y(), area.width(), glyphHeight), Qt::AlignHCenter | Qt::AlignBottom,
        QStringLiteral("\u266b"));

    const QFont titleFont = scaledFont(font(), 1.3, true);
    const int titleHeight = QFontMetrics(titleFont).height();
    const QRect titleRect(area.x(), area.y() + glyphHeight + kMargin, area.width(), titleHeight);
    painter.setPen(kTitleColor);
    painter.setFont(titleFont);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop,
        QFontMetrics(titleFont).elidedText(m_title, Qt::ElideMiddle, area.width()));

    painter.setPen(kDetailColor);
    painter.setFont(font());
    // The detail takes what is left of the area below the title, starting half a margin lower.
    painter.drawText(
        QRect(area.x(), titleRect.bottom() + kMargin / 2, area.width(), area.bottom() - titleRect.bottom()),
        Qt::AlignHCenter | Qt::AlignTop, m_detail);
}

void VideoView::paintMessage(QPainter& painter)
{
    painter.fillRect(rect(), kPanelColor);
    painter.setPen(kTitleColor);
    painter.setFont(font());
    painter.drawText(
        rect().adjusted(kMargin, kMargin, -kMargin, -kMargin), Qt::AlignCenter | Qt::TextWordWrap, m_detail);
}

} // namespace forms
