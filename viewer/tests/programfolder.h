// SPDX-License-Identifier: MIT
// A fixture program folder with its hot folders, and a throw-away config
// folder, so that no test touches the user's settings.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include "runtime/app.h"
#include "temptree.h"

namespace viewer::fixtures {

class ProgramFolder {
public:
    /** The twenty files of a skin with their design sizes. */
    static constexpr std::pair<const char*, QSize> kSkinFiles[] = {
        { "Window.bmp", { 640, 480 } },
        { "MinUp.bmp", { 18, 18 } },
        { "MinDown.bmp", { 18, 18 } },
        { "ClsUp.bmp", { 18, 18 } },
        { "ClsDown.bmp", { 18, 18 } },
        { "B1Up.bmp", { 40, 40 } },
        { "B1Down.bmp", { 40, 40 } },
        { "B2Up.bmp", { 40, 40 } },
        { "B2Down.bmp", { 40, 40 } },
        { "B3Up.bmp", { 40, 40 } },
        { "B3Down.bmp", { 40, 40 } },
        { "B4Up.bmp", { 40, 40 } },
        { "B4Down.bmp", { 40, 40 } },
        { "B5Up.bmp", { 40, 40 } },
        { "B5Down.bmp", { 40, 40 } },
        { "B6Up.bmp", { 40, 40 } },
        { "B6Down.bmp", { 40, 40 } },
        { "Menu.bmp", { 97, 129 } },
        { "Bok.bmp", { 121, 369 } },
        { "Hlavne.bmp", { 489, 369 } },
    };

    /** A program folder with its hot folders and a complete skin "Main". */
    ProgramFolder()
    {
        for (const char* folder : { "Pictures", "Audio", "Video" })
            m_program.folder(QString::fromLatin1(folder));
        addSkin(QStringLiteral("Main"));
        forms::App::setPath(m_program.path());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    ~ProgramFolder()
    {
        forms::App::setPath(QString());
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    QString path() const { return m_program.path(); }

    /**
     * Writes a skin whose every bitmap has its design size and its own colour
     * (the file's index in kSkinFiles, in the blue channel; the skin's number
     * in the red one), so a test can tell which file a control shows.
     */
    void addSkin(const QString& name, int number = 0)
    {
        const QString folder = m_program.folder(name);
        int index = 0;
        for (const auto& [file, size] : kSkinFiles) {
            QImage bitmap(size, QImage::Format_RGB888);
            bitmap.fill(skinColour(number, index++));
            bitmap.save(folder + QLatin1Char('/') + QString::fromLatin1(file), "BMP");
        }
    }

    /** The colour of one file of a skin written by addSkin. */
    static QColor skinColour(int number, int index) { return QColor(200 + number, 100, 10 * index); }
    static int skinIndex(const char* file)
    {
        for (int i = 0; i < int(std::size(kSkinFiles)); ++i) {
            if (qstrcmp(kSkinFiles[i].first, file) == 0)
                return i;
        }
        return -1;
    }
    forms::fixtures::TempTree& tree() { return m_program; }
    QString configPath() const { return m_config.path(); }

private:
    forms::fixtures::TempTree m_program;
    forms::fixtures::TempTree m_config;
    QByteArray m_savedConfig;
};

} // namespace viewer::fixtures
