// SPDX-License-Identifier: MIT
// A fixture program folder with its hot folders, and a throw-away config
// folder, so that no test touches the user's settings.
#pragma once

#include <QByteArray>

#include "runtime/app.h"
#include "temptree.h"

namespace viewer::fixtures {

class ProgramFolder {
public:
    ProgramFolder()
    {
        for (const char* folder : { "Pictures", "Audio", "Video" })
            m_program.folder(QString::fromLatin1(folder));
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
    forms::fixtures::TempTree& tree() { return m_program; }
    QString configPath() const { return m_config.path(); }

private:
    forms::fixtures::TempTree m_program;
    forms::fixtures::TempTree m_config;
    QByteArray m_savedConfig;
};

} // namespace viewer::fixtures
