// SPDX-License-Identifier: MIT
#include "runtime/app.h"

#include <QCoreApplication>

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

} // namespace

QString Path()
{
    if (!pathOverride().isEmpty())
        return pathOverride();
    return withoutFinalSeparator(QCoreApplication::applicationDirPath());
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
