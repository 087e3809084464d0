// SPDX-License-Identifier: MIT
#include "components/mediaplayer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace forms {

namespace {

QToolButton* transportButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

MediaPlayer::MediaPlayer(QWidget* parent)
    : Control<QWidget>(parent)
    , m_videoArea(new QWidget(this))
{
    m_videoArea->setAutoFillBackground(true);
    QPalette black = m_videoArea->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_videoArea->setPalette(black);

    auto* bar = new QWidget(this);
    m_play = transportButton(bar, QStyle::SP_MediaPlay, QStringLiteral("Play"));
    m_stop = transportButton(bar, QStyle::SP_MediaStop, QStringLiteral("Stop"));
    m_position = new QSlider(Qt::Horizontal, bar);
    m_position->setFocusPolicy(Qt::NoFocus);
    m_time = new QLabel(QStringLiteral("0:00 / 0:00"), bar);
    m_volume = new QSlider(Qt::Horizontal, bar);
    m_volume->setRange(0, 100);
    m_volume->setValue(80);
    m_volume->setFixedWidth(60);
    m_volume->setFocusPolicy(Qt::NoFocus);
    m_volume->setToolTip(QStringLiteral("Volume"));

    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 1, 4, 1);
    barLayout->setSpacing(2);
    barLayout->addWidget(m_play);
    barLayout->addWidget(m_stop);
    barLayout->addWidget(m_position, 1);
    barLayout->addWidget(m_time);
    barLayout->addWidget(m_volume);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_videoArea, 1);
    layout->addWidget(bar);

    // Nothing to play until a file is given.
    for (QWidget* control :
        { static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_position) })
        control->setEnabled(false);
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::setFileName(const QString& path)
{
    m_fileName = path;
}

} // namespace forms
