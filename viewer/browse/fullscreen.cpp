// SPDX-License-Identifier: MIT
// The full-screen command: the picture on a black screen, or the media
// player's own full-screen mode, by viewing mode.
#include "browse/modenames.h"
#include "dialogs/msgbox.h"
#include "shell/frmhlavne.h"
#include "viewer.h"

namespace viewer {

void frmHlavne::B2_Click()
{
    Praca();
    // Four separate tests, each reading the mode afresh; at most one acts.
    if (Rezim.Caption() == kPicturesMode) {
        m_app.fullScreen.Show();
        // The same picture, not read from its file again.
        m_app.fullScreen->Obrazok.setPicture(Obrazok.Picture());
    }
    if (Rezim.Caption() == kTextsMode)
        forms::MsgBox(QStringLiteral("Prepáčte, ale text nejde zobraziť na celej obrazovke"), forms::vbInformation,
            QStringLiteral("Celá obrazovka"));
    if (Rezim.Caption() == kAudioCDMode)
        forms::MsgBox(QStringLiteral("Neznáma chyba"), forms::vbExclamation, QStringLiteral("Neznáma chyba!"));
    if (Rezim.Caption() == kMultimediaMode) {
        const bool on = !FullScreenInfo.Visible();
        FullScreenInfo.setVisible(on);
        Multimedia.setFullScreenMode(on);
    }
    Pokoj();
}

void frmHlavne::Multimedia_FullScreenLeft()
{
    FullScreenInfo.setVisible(false);
}

} // namespace viewer
