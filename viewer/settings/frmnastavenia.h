// SPDX-License-Identifier: MIT
#pragma once

#include "components/richtextbox.h"
#include "controls/commandbutton.h"
#include "controls/frame.h"
#include "controls/label.h"
#include "controls/textbox.h"
#include "lists/filelistbox.h"
#include "windows/form.h"

namespace forms {
class RuntimeError;
}

namespace viewer {

/**
 * The settings dialog: the three hot folders and the skin. It reads the
 * store when it loads and writes it with "OK" or "Použiť"; it is not modal.
 */
class frmNastavenia : public forms::Form {
public:
    /** @param reportError shows an error the way the main window does (a store that cannot be written). */
    explicit frmNastavenia(std::function<void(const forms::RuntimeError&)> reportError);

    // Created in tab order.
    forms::Frame Frame1 { this, QStringLiteral("Horúce priečinky:") };
    forms::Label Label1 { &Frame1, QStringLiteral("Obrázky:") };
    forms::TextBox Obrazky { &Frame1 };
    forms::Label Label2 { &Frame1, QStringLiteral("Zvuky a hudba:") };
    forms::TextBox Audio { &Frame1 };
    forms::Label Label3 { &Frame1, QStringLiteral("Videoklipy:") };
    forms::TextBox Video { &Frame1 };
    forms::Frame Frame2 { this, QStringLiteral("Skiny:") };
    forms::FileListBox SkinFiles { &Frame2 };
    forms::RichTextBox SkinInfo { &Frame2 };
    forms::TextBox SkinName { &Frame2 };
    forms::Label Label4 { &Frame2 };
    forms::CommandButton Command1 { this, QStringLiteral("OK") };
    forms::CommandButton Command2 { this, QStringLiteral("Zrušiť") };
    forms::CommandButton Command3 { this, QStringLiteral("Použiť") };

    void SkinFiles_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;

private:
    void design();
    /** Writes the four boxes to the store; false when the store could not be written (reported). */
    bool save();

    std::function<void(const forms::RuntimeError&)> m_reportError;
};

} // namespace viewer
