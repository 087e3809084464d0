// SPDX-License-Identifier: MIT
#include "runtime/shell.h"

#include <QProcess>

#include "errors/runtimeerror.h"

namespace forms {

namespace {

// Empty until setShellSeam gives it a function; while it holds one, Shell hands every call to it
// and starts no process.
std::function<qint64(const ShellCall&)>& seam()
{
    static std::function<qint64(const ShellCall&)> function;
    return function;
}

qint64 startDetached(const ShellCall& call)
{
    QProcess process;
    process.setProgram(call.program);
    process.setArguments(call.arguments);
    qint64 pid = 0;
    // The pid is filled in only on success; any failure to start becomes a FileNotFound
    // RuntimeError with the program as its detail.
    if (!process.startDetached(&pid))
        throw RuntimeError(FileNotFound, call.program);
    return pid;
}

} // namespace

qint64 Shell(const QString& program, const QStringList& arguments, int windowStyle)
{
    const ShellCall call { program, arguments, windowStyle };
    if (seam())
        return seam()(call);
    return startDetached(call);
}

void setShellSeam(std::function<qint64(const ShellCall&)> function)
{
    seam() = std::move(function);
}

} // namespace forms
