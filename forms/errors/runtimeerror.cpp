// SPDX-License-Identifier: MIT
#include "errors/runtimeerror.h"

#include <array>
#include <utility>

namespace forms {

namespace {

struct Entry {
    int number;
    const char* description;
};

// Named and literal numbers share one table. The lookup is linear and takes the first match, so a
// repeated number would keep its first description.
constexpr std::array kDescriptions {
    Entry { 5, "Invalid procedure call or argument" },
    Entry { 6, "Overflow" },
    Entry { OutOfMemory, "Out of memory" },
    Entry { 9, "Subscript out of range" },
    Entry { 52, "Bad file name or number" },
    Entry { FileNotFound, "File not found" },
    Entry { 57, "Device I/O error" },
    Entry { 58, "File already exists" },
    Entry { 61, "Disk full" },
    Entry { 67, "Too many files" },
    Entry { DeviceUnavailable, "Device unavailable" },
    Entry { PermissionDenied, "Permission denied" },
    Entry { 71, "Disk not ready" },
    Entry { PathFileAccessError, "Path/File access error" },
    Entry { PathNotFound, "Path not found" },
    Entry { 380, "Invalid property value" },
    Entry { InvalidFileFormat, "Invalid file format" },
    Entry { CannotCreateComponent, "Component can't create object" },
    Entry { InvalidPicture, "Invalid picture" },
};

// For example, 53 with the detail a.bmp gives "Run-time error 53: File not found (a.bmp)"; with an
// empty detail there are no parentheses.
std::string whatText(int number, const QString& detail)
{
    QString text = QStringLiteral("Run-time error %1: %2").arg(number).arg(errorDescription(number));
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text.toStdString();
}

} // namespace

QString errorDescription(int number)
{
    for (const Entry& entry : kDescriptions) {
        if (entry.number == number)
            return QString::fromLatin1(entry.description);
    }
    // Any number not in the table, such as 1000, gets this generic description.
    return QStringLiteral("Application-defined or object-defined error");
}

// Delegates with an empty detail, so what() has no parenthesised part.
RuntimeError::RuntimeError(int number)
    : RuntimeError(number, QString())
{
}

// The message is built once for what(), while number and detail are also kept, so the report can
// show each on its own.
RuntimeError::RuntimeError(int number, const QString& detail)
    : std::runtime_error(whatText(number, detail))
    , m_number(number)
    , m_detail(detail)
{
}

} // namespace forms
