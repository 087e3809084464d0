// SPDX-License-Identifier: MIT
// Opening a file from the disk browser's file list and from the three
// hot-folder lists: the steps they share, and the four click handlers.
#include "browse/modenames.h"
#include "dialogs/msgbox.h"
#include "errors/runtimeerror.h"
#include "pictures/loadpicture.h"
#include "shell/frmhlavne.h"

namespace viewer {

QString fullPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString frmHlavne::fullPath(const forms::FileListBox& list)
{
    return viewer::fullPath(list.Path(), list.FileName());
}

bool frmHlavne::openSelected(const forms::FileListBox& list, Content content)
{
    Subor.setCaption(fullPath(list));
    // The error trap covers the load alone; it reports, and the handler ends.
    try {
        switch (content) {
        case Content::Picture:
            Obrazok.setPicture(forms::LoadPicture(Subor.Caption()));
            break;
        case Content::Text:
            Text.setFileName(Subor.Caption());
            break;
        case Content::Media:
            Multimedia.setFileName(Subor.Caption());
            break;
        }
    } catch (const forms::RuntimeError& error) {
        ChyboveHlasenia(error);
        return false;
    }
    return true;
}

void frmHlavne::finishOpening()
{
    Adresar.setCaption(File1.Path());
    Pokoj();
}

void frmHlavne::File1_Click()
{
    Praca();
    // Four separate tests, each reading the mode afresh; at most one acts.
    if (Rezim.Caption() == kPicturesMode && !openSelected(File1, Content::Picture))
        return;
    if (Rezim.Caption() == kTextsMode && !openSelected(File1, Content::Text))
        return;
    if (Rezim.Caption() == kAudioCDMode)
        forms::MsgBox(QStringLiteral("Tento formát nie je Audio CD!"), forms::vbCritical, QStringLiteral("Chyba!"));
    if (Rezim.Caption() == kMultimediaMode && !openSelected(File1, Content::Media))
        return;
    finishOpening();
}

void frmHlavne::openFromFolderList(const forms::FileListBox& list, const QString& fittingMode, Content content)
{
    Praca();
    if (Rezim.Caption() == fittingMode && !openSelected(list, content))
        return;
    finishOpening();
}

void frmHlavne::Text_ReadError(const forms::RuntimeError& error)
{
    ChyboveHlasenia(error);
}

void frmHlavne::ObrazkyFiles_Click()
{
    openFromFolderList(ObrazkyFiles, kPicturesMode, Content::Picture);
}

void frmHlavne::ZvukyFiles_Click()
{
    openFromFolderList(ZvukyFiles, kMultimediaMode, Content::Media);
}

void frmHlavne::VideoklipyFiles_Click()
{
    openFromFolderList(VideoklipyFiles, kMultimediaMode, Content::Media);
}

} // namespace viewer
