// SPDX-License-Identifier: MIT
#include "runtime/app.h"

#include <unistd.h>

#include <climits>

#include <QCoreApplication>

#include "files/names.h"

namespace forms::App {

namespace {

QString& pathOverride()
{
    static QString path;
    return path;
}

QString& title()
{
    static QString text;
    return text;
}

QString withoutFinalSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

/**
 * The executable's folder as the system names it. Qt decodes that name as
 * UTF-8 and answers nothing for a folder whose name is not, so on Linux the
 * bytes are read from the process's own link and escaped like every file name.
 */
QString executableFolder()
{
#ifdef Q_OS_LINUX
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length > 0 && length < ssize_t(sizeof target) && target[0] == '/') {
        const QByteArray file(target, length);
        const qsizetype slash = file.lastIndexOf('/');
        return slash == 0 ? QStringLiteral("/") : decodeName(file.left(slash));
    }
#endif
    return QCoreApplication::applicationDirPath();
}

} // namespace

QString Path()
{
    if (!pathOverride().isEmpty())
        return pathOverride();
    return withoutFinalSeparator(executableFolder());
}

void setPath(const QString& path)
{
    pathOverride() = withoutFinalSeparator(path);
}

QString Title()
{
    if (!title().isEmpty())
        return title();
    return QCoreApplication::applicationName();
}

void setTitle(const QString& text)
{
    title() = text;
}

} // namespace forms::App
