// SPDX-License-Identifier: MIT
#include "components/mediaplayer.h"

#include <algorithm>
#include <limits>

#include <QAudio>
#include <QAudioOutput>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "errors/runtimeerror.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "media/playtime.h"
#include "media/videoview.h"

namespace forms {

namespace {

constexpr int kInitialVolume = 80;
constexpr int kSeekStepMs = 5000;
/** Long enough to span the gap between two presses of an arrow key, short enough not to be noticed. */
constexpr int kHandOverDelayMs = 200;

// Assistive technology reads the transport bar in the programs' language; its tooltips stay as they are.
const QString kPlayName = QStringLiteral("Prehrať");
const QString kPauseName = QStringLiteral("Pozastaviť");

QToolButton* transportButton(
    QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& tip, const QString& spoken)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAccessibleName(spoken);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QSlider* transportSlider(QWidget* parent, const char* name, const QString& spoken)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setAccessibleName(spoken);
    slider->setFocusPolicy(Qt::NoFocus);
    return slider;
}

/** The slider's volume is as the ear hears it; the output wants a linear factor. */
float linearVolume(int percent)
{
    return QAudio::convertVolume(
        static_cast<float>(percent) / 100.0F, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale);
}

/**
 * What the engine reads: the descriptor that was checked. It is the very file,
 * a name that is not UTF-8 does not pass through the engine's file URLs (which
 * mangle it), and the engine's own file reader starts some formats (AIFF) before
 * their output is connected, and then stalls.
 */
std::unique_ptr<QFile> streamThrough(const OpenFile& file, const QString& path)
{
    auto stream = std::make_unique<QFile>();
    if (!stream->open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw RuntimeError(PathFileAccessError, path);
    return stream;
}

/** Esc, a double-click, or closing the window (a window manager's close button or keys). */
bool isWayOutOfFullScreen(const QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::Close)
        return true;
    return event->type() == QEvent::KeyPress && static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

} // namespace

MediaPlayer::MediaPlayer(QWidget* parent)
    : Control<QWidget>(parent)
    , m_handOver(new QTimer(this))
    , m_view(new VideoView(this))
{
    m_handOver->setSingleShot(true);
    m_handOver->setInterval(kHandOverDelayMs);
    connect(m_handOver, &QTimer::timeout, this, [this] { handOver(); });
    m_view->installEventFilter(this);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_view, 1);
    m_layout->addWidget(createTransportBar());

    connectTransport();
    updateDuration(0);
    updateButtons();
}

MediaPlayer::~MediaPlayer()
{
    // Emptied first: the engine's own destruction removes a loaded decoder's pads and
    // gets called back half destroyed. Then it goes, while the sink it renders to exists.
    if (m_player) {
        m_player->setSource(QUrl());
        delete m_player;
    }
    if (m_fullScreenMode)
        delete m_view; // a window of its own then, no child to delete with the control
}

QWidget* MediaPlayer::createTransportBar()
{
    auto* bar = new QWidget(this);
    m_play = transportButton(bar, "play", QStyle::SP_MediaPlay, QStringLiteral("Play"), kPlayName);
    m_stop = transportButton(bar, "stop", QStyle::SP_MediaStop, QStringLiteral("Stop"), QStringLiteral("Zastaviť"));
    m_position = transportSlider(bar, "position", QStringLiteral("Pozícia"));
    m_position->setPageStep(kSeekStepMs);
    m_time = new QLabel(bar);
    m_time->setObjectName(QStringLiteral("time"));
    m_volume = transportSlider(bar, "volume", QStringLiteral("Hlasitosť"));
    m_volume->setRange(0, 100);
    m_volume->setValue(kInitialVolume);
    m_volume->setFixedWidth(60);
    m_volume->setToolTip(QStringLiteral("Volume"));

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 1, 4, 1);
    layout->setSpacing(2);
    layout->addWidget(m_play);
    layout->addWidget(m_stop);
    layout->addWidget(m_position, 1);
    layout->addWidget(m_time);
    layout->addWidget(m_volume);
    return bar;
}

QMediaPlayer* MediaPlayer::engine()
{
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_audio = new QAudioOutput(this);
        m_audio->setVolume(linearVolume(m_volume->value()));
        m_player->setAudioOutput(m_audio);
        m_player->setVideoSink(m_view->videoSink());
        connectEngine();
    }
    return m_player;
}

void MediaPlayer::connectTransport()
{
    connect(m_play, &QToolButton::clicked, this, [this] {
        settle();
        QMediaPlayer* player = engine();
        if (player->playbackState() == QMediaPlayer::PlayingState)
            player->pause();
        else
            player->play();
    });
    connect(m_stop, &QToolButton::clicked, this, [this] {
        settle();
        engine()->stop();
    });
    // Clicks on the groove and page steps seek at once; a drag seeks when it is let go.
    connect(m_position, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            seekToSlider();
    });
    connect(m_position, &QSlider::sliderReleased, this, [this] { seekToSlider(); });
    connect(m_position, &QSlider::sliderMoved, this, [this](int value) { updatePosition(value); });
    connect(m_volume, &QSlider::valueChanged, this, [this](int value) {
        if (m_audio)
            m_audio->setVolume(linearVolume(value));
    });
}

void MediaPlayer::connectEngine()
{
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this] { updateButtons(); });
    connect(m_player, &QMediaPlayer::seekableChanged, this, [this] { updateButtons(); });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) { updateDuration(duration); });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (!m_position->isSliderDown())
            updatePosition(position);
    });
    connect(m_player, &QMediaPlayer::hasVideoChanged, this, [this] { showContent(); });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this] { showContent(); });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this] {
        showContent();
        updateButtons();
    });
}

void MediaPlayer::setFileName(const QString& path)
{
    if (path.isEmpty()) {
        unload();
        return;
    }
    auto file = std::make_unique<OpenFile>(path);
    const MediaInfo info = probeMedia(*file, path);
    std::unique_ptr<QFile> stream = streamThrough(*file, path);
    m_fileName = path;
    m_info = info;
    // A file still waiting is dropped: its stream goes before its descriptor.
    m_pendingStream = std::move(stream);
    m_pendingFile = std::move(file);
    // Pausing does not wait; the sound before stops at once.
    if (m_player)
        m_player->pause();
    m_view->showNothing();
    m_handOver->start();
    showContent();
    updateButtons();
}

/** Gives the engine the file waiting for it, and plays it. */
void MediaPlayer::handOver()
{
    if (!m_pendingFile)
        return;
    QMediaPlayer* player = engine();
    player->setSourceDevice(m_pendingStream.get(), QUrl::fromLocalFile(m_fileName));
    // Only now has the engine let go of the file before; while both lived, the new
    // device could not compare equal to the old one and be taken for no change.
    m_stream = std::move(m_pendingStream);
    m_file = std::move(m_pendingFile);
    player->play();
    showContent();
    updateButtons();
}

/** A transport button acts on the file asked for, so a file still waiting is given to the engine first. */
void MediaPlayer::settle()
{
    m_handOver->stop();
    handOver();
}

void MediaPlayer::unload()
{
    m_handOver->stop();
    m_pendingStream.reset();
    m_pendingFile.reset();
    if (m_player) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
    m_stream.reset();
    m_file.reset();
    m_fileName.clear();
    m_info = MediaInfo();
    m_view->showNothing();
    updateDuration(0);
    updateButtons();
}

void MediaPlayer::showContent()
{
    if (m_fileName.isEmpty())
        return;
    // While the file waits for the engine, what the engine says is about the file before, or nothing.
    const bool waiting = m_pendingFile != nullptr || !m_player;
    if (!waiting && m_player->error() != QMediaPlayer::NoError) {
        showFailure();
        return;
    }
    // Until the engine has looked into the file, the check's answer stands in for its own.
    const bool loading = waiting || m_player->mediaStatus() == QMediaPlayer::LoadingMedia;
    if (loading ? m_info.hasVideo : m_player->hasVideo()) {
        m_view->showVideo();
        return;
    }
    const qint64 duration = !waiting && m_player->duration() > 0 ? m_player->duration() : m_info.durationMs;
    m_view->showAudio(displayFileName(m_fileName), duration > 0 ? formatPlayTime(duration) : QString());
}

void MediaPlayer::showFailure()
{
    QString message = QStringLiteral("This file cannot be played.");
    if (!m_player->errorString().isEmpty())
        message += QLatin1Char('\n') + m_player->errorString();
    m_view->showMessage(message);
}

void MediaPlayer::updateButtons()
{
    const bool engineFine = !m_player || m_player->error() == QMediaPlayer::NoError;
    const bool loaded = !m_fileName.isEmpty() && (m_pendingFile || engineFine);
    const bool playing = loaded && m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
    m_play->setEnabled(loaded);
    m_stop->setEnabled(loaded);
    m_position->setEnabled(loaded && m_player && m_player->isSeekable());
    m_play->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_play->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    m_play->setAccessibleName(playing ? kPauseName : kPlayName);
}

void MediaPlayer::updateDuration(qint64 duration)
{
    m_position->setRange(0, static_cast<int>(std::min<qint64>(duration, std::numeric_limits<int>::max())));
    updatePosition(m_player ? m_player->position() : 0);
    showContent();
}

void MediaPlayer::updatePosition(qint64 position)
{
    m_position->setValue(static_cast<int>(std::min<qint64>(position, m_position->maximum())));
    m_time->setText(formatPlayTimes(position, m_player ? m_player->duration() : 0));
}

void MediaPlayer::seekToSlider()
{
    settle();
    engine()->setPosition(m_position->sliderPosition());
}

void MediaPlayer::setFullScreenMode(bool on)
{
    if (on == m_fullScreenMode)
        return;
    m_fullScreenMode = on;
    if (on)
        enterFullScreen();
    else
        leaveFullScreen();
}

void MediaPlayer::enterFullScreen()
{
    QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    m_view->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // Placed by the component itself, so the window covers the screen with or without a window manager.
    m_view->setGeometry(target->geometry());
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
}

void MediaPlayer::leaveFullScreen()
{
    m_view->hide();
    m_view->setParent(this, Qt::Widget);
    m_layout->insertWidget(0, m_view, 1);
    m_layout->activate();
    m_view->show();
}

bool MediaPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && m_fullScreenMode && isWayOutOfFullScreen(event)) {
        // Refused, or a closed window would stay hidden once back in the control.
        if (event->type() == QEvent::Close)
            event->ignore();
        setFullScreenMode(false);
        dispatch(onFullScreenLeft);
        return true;
    }
    return Control<QWidget>::eventFilter(watched, event);
}

} // namespace forms
