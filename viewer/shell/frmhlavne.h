// SPDX-License-Identifier: MIT
#pragma once

#include "components/mediaplayer.h"
#include "components/richtextbox.h"
#include "components/webbrowser.h"
#include "controls/checkbox.h"
#include "controls/commandbutton.h"
#include "controls/image.h"
#include "controls/label.h"
#include "controls/picturebox.h"
#include "lists/dirlistbox.h"
#include "lists/drivelistbox.h"
#include "lists/filelistbox.h"
#include "windows/form.h"

namespace forms {
class RuntimeError;
}

namespace viewer {

class Viewer;

/** The full-path rule: the folder, a separator unless the folder ends in one (a root), the name. */
QString fullPath(const QString& folder, const QString& name);

/** The message ChyboveHlasenia shows for an error, without the busy indication around it. */
void showErrorMessage(const forms::RuntimeError& error);

/** The four browse panels, by the column of the hot spot that shows them. */
enum class BrowsePanel { Adresare, Obrazky, Zvuky, Videoklipy };

/**
 * The main window: fixed, borderless 640 x 480, centred, in the taskbar.
 * Its controls are declared back to front within each container, so the
 * front-most control of a design table is created last. Handlers are defined beside the
 * subsystem they belong to (browse/, shell/).
 */
class frmHlavne : public forms::Form {
public:
    /** @param app the viewer's other forms, which the window's commands open. */
    explicit frmHlavne(Viewer& app);

    // Directly on the window, back to front (Qt stacks later siblings in front).
    forms::Image ClsBtn { this }, Min { this };
    forms::Label Label1 { this }, InfoPruh { this };
    forms::Image B1 { this }, B2 { this }, B3 { this }, B4 { this }, B5 { this }, B6 { this };
    forms::Label Adresar { this }, Subor { this }, Rezim { this };
    forms::WebBrowser Web { this };
    forms::CommandButton Kontrolka { this };

    // Browse panels, sharing the left-hand column; lists back to front inside.
    forms::PictureBox Adresare { this };
    forms::DriveListBox Drive1 { &Adresare };
    forms::FileListBox File1 { &Adresare };
    forms::DirListBox Dir1 { &Adresare };
    forms::Label Label2 { &Adresare }, Label3 { &Adresare }, Label4 { &Adresare }, Label5 { &Adresare };
    forms::PictureBox Obrazky { this };
    forms::FileListBox ObrazkyFiles { &Obrazky };
    forms::Label Label6 { &Obrazky }, Label7 { &Obrazky }, Label8 { &Obrazky }, Label9 { &Obrazky };
    forms::PictureBox Zvuky { this };
    forms::FileListBox ZvukyFiles { &Zvuky };
    forms::Label Label10 { &Zvuky }, Label11 { &Zvuky }, Label12 { &Zvuky }, Label13 { &Zvuky };
    forms::PictureBox Videoklipy { this };
    forms::FileListBox VideoklipyFiles { &Videoklipy };
    forms::Label Label14 { &Videoklipy }, Label15 { &Videoklipy }, Label16 { &Videoklipy }, Label17 { &Videoklipy };

    // The mode menu, in front of the browse panels; m5 in front.
    forms::PictureBox Menu { this };
    forms::Label m1 { &Menu }, m2 { &Menu }, m3 { &Menu }, m4 { &Menu }, m5 { &Menu };

    // Mode panels, in front of Web in the right-hand area.
    forms::PictureBox RezimObrazkov { this };
    forms::Image Obrazok { &RezimObrazkov };
    forms::PictureBox RezimTextov { this };
    forms::RichTextBox Text { &RezimTextov };
    forms::PictureBox RezimAudioCD { this };
    forms::Label Label19 { &RezimAudioCD };
    forms::PictureBox RezimMultimedii { this };
    forms::MediaPlayer Multimedia { &RezimMultimedii };
    forms::PictureBox FullScreenInfo { &RezimMultimedii };
    forms::Label Label18 { &FullScreenInfo };

    // Hidden extras, front-most.
    forms::CheckBox Check1 { this };
    forms::CommandButton Command1 { this };

    // Mode menu (browse/modes.cpp).
    void B1_Click();
    void m1_Click();
    void m2_Click();
    void m3_Click();
    void m4_Click();
    void m5_Click();
    /** The highlight of item n (1 to 5), as m1_MouseMove to m5_MouseMove do. */
    void mN_MouseMove(int n);
    void Menu_MouseMove();

    // Browse panels (browse/panels.cpp).
    /** The sixteen hot spots Label2_Click to Label17_Click: each shows its column's panel. */
    void HotSpot_Click(BrowsePanel target);
    /** Points the three hot-folder lists at the stored folders. @throws RuntimeError for a folder that cannot be listed
     */
    void refreshFolderLists();
    void Drive1_Change();
    void Dir1_Change();

    // Opening files (browse/opening.cpp).
    void File1_Click();
    void ObrazkyFiles_Click();
    void ZvukyFiles_Click();
    void VideoklipyFiles_Click();
    /** The full-path rule applied to a list's folder and selected name. */
    static QString fullPath(const forms::FileListBox& list);
    /** A text shown failed to read after its load (scrolling, indexing, copying): reported as its load would be. */
    void Text_ReadError(const forms::RuntimeError& error);

    // Full screen (browse/fullscreen.cpp).
    void B2_Click();
    /** The player left full screen by itself: the switch turns off with it, so the next B2 turns it on again. */
    void Multimedia_FullScreenLeft();

    // Window commands and hidden extras (shell/commands.cpp).
    void B3_Click();
    void B4_Click();
    void B5_Click();
    void B6_Click();
    void ClsBtn_Click();
    void Min_Click();
    void Kontrolka_Click();
    void Rezim_Click();
    void Command1_Click();

    // Skin (shell/skin.cpp).
    /** Loads the whole skin the store names onto the window. */
    void DefaultAll();
    /** What the sixteen MouseDown and MouseUp handlers of the window images do: show one skin bitmap. */
    void showSkinBitmap(forms::Image& image, const char* file);

    // Errors and busy indication (shell/busy.cpp).
    void Praca();
    void Pokoj();
    void ChyboveHlasenia(const forms::RuntimeError& error);

protected:
    // The load and the design of the window (shell/frmhlavne.cpp).
    void Form_Load() override;

    // The window manager's close (shell/commands.cpp).
    /** The window manager's close ends the program as ClsBtn does: the window is never unloaded while it runs. */
    void Form_QueryUnload(bool& cancel) override;

private:
    // Opening files (browse/opening.cpp).
    enum class Content { Picture, Text, Media };
    /** Writes the selected file's full path into Subor and loads it; false when the load failed and was reported. */
    bool openSelected(const forms::FileListBox& list, Content content);
    void openFromFolderList(const forms::FileListBox& list, const QString& fittingMode, Content content);
    void finishOpening();

    // The design (shell/frmhlavne.cpp).
    /** Starts the media backend on a second thread once the start page has loaded, or a few seconds after the load. */
    void prepareMediaOnceStarted();
    void designWindow();
    void designModePanels();
    void designBrowsePanels();
    void designMenu();
    void designToolbarAndStatus();
    void wireEvents();

    Viewer& m_app;
};

} // namespace viewer
