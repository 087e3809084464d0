// SPDX-License-Identifier: MIT
// The browse panels: the hot spots that switch them, the refresh of the
// three hot-folder lists, and the disk browser's drive and folder changes.
#include "browse/patterns.h"
#include "errors/runtimeerror.h"
#include "shell/frmhlavne.h"
#include "store/storedvalues.h"

namespace viewer {

void frmHlavne::HotSpot_Click(BrowsePanel target)
{
    Adresare.setVisible(target == BrowsePanel::Adresare);
    Obrazky.setVisible(target == BrowsePanel::Obrazky);
    Zvuky.setVisible(target == BrowsePanel::Zvuky);
    Videoklipy.setVisible(target == BrowsePanel::Videoklipy);
    try {
        refreshFolderLists();
    } catch (const forms::RuntimeError& error) {
        ChyboveHlasenia(error);
    }
}

void frmHlavne::refreshFolderLists()
{
    // Pattern before path, list by list. Only a path can fail, so a missing folder stops the
    // refresh there and a folder stored since reaches its list at the next click.
    ObrazkyFiles.setPattern(kPicturePatterns);
    ObrazkyFiles.setPath(storedPicturesFolder());
    ZvukyFiles.setPattern(kMultimediaPatterns);
    ZvukyFiles.setPath(storedAudioFolder());
    VideoklipyFiles.setPattern(kMultimediaPatterns);
    VideoklipyFiles.setPath(storedVideoFolder());
}

void frmHlavne::Drive1_Change()
{
    Praca();
    try {
        // Dir1 raises its own Change, which carries the folder into File1.
        Dir1.setPath(Drive1.Drive());
        Adresar.setCaption(File1.Path());
        Pokoj();
    } catch (const forms::RuntimeError& error) {
        ChyboveHlasenia(error);
    }
}

void frmHlavne::Dir1_Change()
{
    Praca();
    try {
        File1.setPath(Dir1.Path());
        Adresar.setCaption(File1.Path());
        Pokoj();
    } catch (const forms::RuntimeError& error) {
        ChyboveHlasenia(error);
    }
}

} // namespace viewer
