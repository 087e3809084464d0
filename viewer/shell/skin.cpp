// SPDX-License-Identifier: MIT
// The skin engine: the whole skin loaded onto the window at start, and the
// pressed and released pictures of the eight window images.
#include <functional>
#include <map>
#include <string_view>

#include "dialogs/msgbox.h"
#include "errors/runtimeerror.h"
#include "pictures/loadpicture.h"
#include "runtime/app.h"
#include "shell/frmhlavne.h"
#include "store/storedvalues.h"

namespace viewer {

namespace {

/** A skin file in the skin folder the store names now: App.Path, "/", the skin name, "/", the file. */
forms::Picture loadSkinBitmap(const char* file)
{
    const QString path
        = forms::App::Path() + QLatin1Char('/') + storedSkin() + QLatin1Char('/') + QString::fromLatin1(file);
    // Skin bitmaps keep their design size in logical pixels; a high-DPI screen scales them up crisply.
    return forms::LoadPicture(path).atDesignScale();
}

void resetStoredSkin()
{
    try {
        saveStored(Stored::Skin, QStringLiteral("Main"));
    } catch (const forms::RuntimeError&) {
        // A store that cannot be written leaves the next start to try the same skin again.
    }
}

} // namespace

void frmHlavne::DefaultAll()
{
    using Target = std::function<void(const forms::Picture&)>;
    const std::pair<const char*, Target> loads[] = {
        { "Window.bmp", [this](const forms::Picture& p) { setPicture(p); } },
        { "MinUp.bmp", [this](const forms::Picture& p) { Min.setPicture(p); } },
        { "ClsUp.bmp", [this](const forms::Picture& p) { ClsBtn.setPicture(p); } },
        { "B1Up.bmp", [this](const forms::Picture& p) { B1.setPicture(p); } },
        { "B2Up.bmp", [this](const forms::Picture& p) { B2.setPicture(p); } },
        { "B3Up.bmp", [this](const forms::Picture& p) { B3.setPicture(p); } },
        { "B4Up.bmp", [this](const forms::Picture& p) { B4.setPicture(p); } },
        { "B5Up.bmp", [this](const forms::Picture& p) { B5.setPicture(p); } },
        { "B6Up.bmp", [this](const forms::Picture& p) { B6.setPicture(p); } },
        { "Menu.bmp", [this](const forms::Picture& p) { Menu.setPicture(p); } },
        { "Bok.bmp", [this](const forms::Picture& p) { Adresare.setPicture(p); } },
        { "Bok.bmp", [this](const forms::Picture& p) { Obrazky.setPicture(p); } },
        { "Bok.bmp", [this](const forms::Picture& p) { Zvuky.setPicture(p); } },
        { "Bok.bmp", [this](const forms::Picture& p) { Videoklipy.setPicture(p); } },
        { "Hlavne.bmp", [this](const forms::Picture& p) { RezimObrazkov.setPicture(p); } },
        { "Hlavne.bmp", [this](const forms::Picture& p) { RezimTextov.setPicture(p); } },
        { "Hlavne.bmp", [this](const forms::Picture& p) { RezimAudioCD.setPicture(p); } },
        { "Hlavne.bmp", [this](const forms::Picture& p) { RezimMultimedii.setPicture(p); } },
    };
    Praca();
    try {
        // Several controls share a bitmap: each file is read and decoded once, and its pixels shared.
        std::map<std::string_view, forms::Picture> loaded;
        for (const auto& [file, target] : loads) {
            auto picture = loaded.find(file);
            if (picture == loaded.end())
                picture = loaded.emplace(file, loadSkinBitmap(file)).first;
            target(picture->second);
        }
    } catch (const forms::RuntimeError& error) {
        forms::MsgBox(QStringLiteral("Počas načítavania skinu nastala chyba! Skontrolujte, či je skin úplný a správne "
                                     "nakonfigurovaný a nastavte ho znovu. Teraz sa nastaví východzí skin."),
            forms::vbExclamation, QStringLiteral("Chyba skinu!"));
        // A volume that did not answer says nothing against the user's skin: the next start tries it again.
        if (error.number() != forms::DeviceUnavailable)
            resetStoredSkin();
        return; // the pictures loaded so far stay; the caller marks the window idle
    }
    Pokoj();
}

void frmHlavne::showSkinBitmap(forms::Image& image, const char* file)
{
    // A bitmap that cannot be loaded (a skin name that names no folder) leaves the image as it was.
    try {
        image.setPicture(loadSkinBitmap(file));
    } catch (const forms::RuntimeError&) {
    }
}

} // namespace viewer
