// SPDX-License-Identifier: MIT
// The viewing modes: the mode menu, its highlight and the mode switch.
#include <optional>

#include "browse/modenames.h"
#include "browse/patterns.h"
#include "shell/frmhlavne.h"

namespace viewer {

namespace {

/** What one menu item sets, in the order the switch sets it. */
struct ModeSwitch {
    bool web;
    bool obrazkov;
    bool textov;
    bool audioCD;
    bool multimedii;
    std::optional<QString> pattern; ///< none: the file list keeps its filter
    const QString& caption;
};

const ModeSwitch kPictures { false, true, false, false, false, kPicturePatterns, kPicturesMode };
const ModeSwitch kTexts { false, false, true, false, false, kTextPattern, kTextsMode };
const ModeSwitch kAudioCD { false, false, false, true, false, kNothingPattern, kAudioCDMode };
const ModeSwitch kMultimedia { false, false, false, false, true, kMultimediaPatterns, kMultimediaMode };
const ModeSwitch kNone { true, false, false, false, false, std::nullopt, kNoMode };

void switchMode(frmHlavne& window, const ModeSwitch& mode)
{
    window.Web.setVisible(mode.web);
    window.RezimObrazkov.setVisible(mode.obrazkov);
    window.RezimTextov.setVisible(mode.textov);
    window.RezimAudioCD.setVisible(mode.audioCD);
    window.RezimMultimedii.setVisible(mode.multimedii);
    // Never fails, also for a folder that went away, so the switch always finishes.
    if (mode.pattern)
        window.File1.setPattern(*mode.pattern);
    window.Menu.setVisible(false);
    window.Rezim.setCaption(mode.caption);
}

} // namespace

void frmHlavne::B1_Click()
{
    Menu.setVisible(true);
}

void frmHlavne::m1_Click()
{
    switchMode(*this, kPictures);
}

void frmHlavne::m2_Click()
{
    switchMode(*this, kTexts);
}

void frmHlavne::m3_Click()
{
    switchMode(*this, kAudioCD);
}

void frmHlavne::m4_Click()
{
    switchMode(*this, kMultimedia);
}

void frmHlavne::m5_Click()
{
    switchMode(*this, kNone);
}

void frmHlavne::mN_MouseMove(int n)
{
    int item = 1;
    for (forms::Label* label : { &m1, &m2, &m3, &m4, &m5 })
        label->setBackStyle(item++ == n ? forms::vbOpaque : forms::vbTransparent);
}

void frmHlavne::Menu_MouseMove()
{
    for (forms::Label* label : { &m1, &m2, &m3, &m4, &m5 })
        label->setBackStyle(forms::vbTransparent);
}

} // namespace viewer
