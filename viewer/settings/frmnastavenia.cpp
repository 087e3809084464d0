// SPDX-License-Identifier: MIT
#include "settings/frmnastavenia.h"

#include "errors/runtimeerror.h"
#include "runtime/app.h"
#include "store/storedvalues.h"

namespace viewer {

// design() places every control before the click handlers are attached; each lambda captures this,
// and the controls are members of the dialog, so their callbacks never outlive it.
frmNastavenia::frmNastavenia(std::function<void(const forms::RuntimeError&)> reportError)
    : m_reportError(std::move(reportError))
{
    design();
    SkinFiles.onClick = [this] { SkinFiles_Click(); };
    Command1.onClick = [this] { Command1_Click(); };
    Command2.onClick = [this] { Command2_Click(); };
    Command3.onClick = [this] { Command3_Click(); };
}

void frmNastavenia::design()
{
    setCaption(QStringLiteral("Pelkar Orbalux 3.0 - nastavenia"));
    setBorderStyle(forms::vbFixedDialog);
    setControlBox(false);
    setClientSize(398, 441);
    setStartUpPosition(forms::vbStartUpScreen);

    Frame1.Move(8, 8, 385, 153);
    Label1.Move(8, 16, 369, 17);
    Obrazky.Move(8, 32, 369, 19);
    Label2.Move(8, 64, 369, 17);
    Audio.Move(8, 80, 369, 19);
    Label3.Move(8, 112, 369, 17);
    Video.Move(8, 128, 369, 19);
    Frame2.Move(8, 168, 385, 233);
    SkinFiles.Move(8, 16, 185, 175);
    SkinFiles.setAccessibleName(QStringLiteral("Skiny"));
    SkinInfo.Move(192, 16, 185, 177);
    SkinInfo.setText(QStringLiteral("Informácie o vybranom skine"));
    SkinName.Move(8, 208, 369, 19);
    Label4.Move(8, 192, 369, 17);
    Label4.setCaption(QStringLiteral("Vybratý skin: (pred tým, než stlačíte OK, zmažte z tohto riadku \".SKIN\")"));
    Command1.Move(112, 408, 89, 25);
    Command2.Move(208, 408, 89, 25);
    Command3.Move(304, 408, 89, 25);
    for (forms::Label* label : { &Label1, &Label2, &Label3, &Label4 })
        label->setBackStyle(forms::vbTransparent);
    // Tab order follows the design's tab indexes.
    QWidget* order[] = { Obrazky.editor(), Audio.editor(), Video.editor(), &SkinFiles, &SkinInfo, SkinName.editor(),
        &Command1, &Command2, &Command3 };
    // Chains each control to the next one: nine controls give eight setTabOrder calls, from
    // (Obrazky, Audio) to (Command2, Command3).
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Fills the boxes from the store each time the form loads, and lists the *.skin files in the
// program folder.
void frmNastavenia::Form_Load()
{
    Obrazky.setText(storedPicturesFolder());
    Audio.setText(storedAudioFolder());
    Video.setText(storedVideoFolder());
    SkinFiles.setPattern(QStringLiteral("*.skin"));
    SkinFiles.setPath(forms::App::Path());
    SkinName.setText(storedSkin());
}

// Loads the clicked skin file into SkinInfo by its full path and puts the list's file name
// unchanged into SkinName, which is what save() writes as the skin.
void frmNastavenia::SkinFiles_Click()
{
    // The separator is always put in, as the skin folder's path is built.
    SkinInfo.setFileName(forms::App::Path() + QLatin1Char('/') + SkinFiles.FileName());
    SkinName.setText(SkinFiles.FileName());
}

// The four values are written in this order. If one write throws, the values before it are already
// stored and the ones after it are not written.
bool frmNastavenia::save()
{
    try {
        saveStored(Stored::PicturesFolder, Obrazky.Text());
        saveStored(Stored::AudioFolder, Audio.Text());
        saveStored(Stored::VideoFolder, Video.Text());
        saveStored(Stored::Skin, SkinName.Text());
    } catch (const forms::RuntimeError& error) {
        // Nothing typed is lost: the dialog stays open with the edits.
        m_reportError(error);
        return false;
    }
    return true;
}

// OK closes the dialog only when save() succeeded. After a failure the error has already been
// reported and the dialog stays open.
void frmNastavenia::Command1_Click()
{
    if (save())
        Unload();
}

// Cancel unloads the dialog without writing anything to the store.
void frmNastavenia::Command2_Click()
{
    Unload();
}

void frmNastavenia::Command3_Click()
{
    // Apply keeps the dialog open whether or not the save succeeded, so the result is ignored
    // here.
    save();
}

} // namespace viewer
