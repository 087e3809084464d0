// SPDX-License-Identifier: MIT
// Saves one key of the viewer's store over and over, as a second viewer would,
// while another process does the same with another key:
//     forms_settings_saver KEY COUNT
// Before each save it checks that the key still holds its previous save; it
// prints the first saves it finds lost or that failed and how many there were,
// and exits 1 if there was one.
#include <cstdio>
#include <string>

#include <QString>

#include "errors/runtimeerror.h"
#include "settings/settings.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const QString app = QStringLiteral("Pelkar\\Viewer");
    const QString section = QStringLiteral("Zlozky");
    const QString key = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    int faults = 0;
    constexpr int kShown = 10;
    const auto note = [&faults](const std::string& what) {
        if (++faults <= kShown)
            std::printf("%s\n", what.c_str());
    };
    for (int save = 1; save <= count; ++save) {
        const QString expected = save == 1 ? QString() : QString::number(save - 1);
        const QString found = forms::GetSetting(app, section, key);
        if (found != expected)
            note(std::string(argv[1]) + ": save " + std::to_string(save - 1) + " lost, found \"" + qPrintable(found)
                + '"');
        try {
            forms::SaveSetting(app, section, key, QString::number(save));
        } catch (const forms::RuntimeError& error) {
            note(std::string(argv[1]) + ": save " + std::to_string(save) + " failed: " + error.what());
        }
    }
    if (faults > 0)
        std::printf("%s: %d of %d saves lost or failed\n", argv[1], faults, count);
    return faults == 0 ? 0 : 1;
}
