// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>

#include <QString>

namespace forms {

/** The classic runtime error numbers that the programs compare. */
enum ErrorNumber : int {
    OutOfMemory = 7, ///< a picture larger than the loader's budget
    FileNotFound = 53, ///< the file is missing, its folder exists
    DeviceUnavailable = 68, ///< no medium, unreadable volume
    PermissionDenied = 70,
    PathFileAccessError = 75, ///< a folder, FIFO or device where a file was expected
    PathNotFound = 76, ///< a folder is missing or a part of the path is no folder
    InvalidFileFormat = 321, ///< text or media that cannot be read
    CannotCreateComponent = 429,
    InvalidPicture = 481, ///< the picture loader cannot decode the file
};

/** The runtime's description of an error number, in English as the runtime reports it. */
QString errorDescription(int number);

/**
 * A runtime error: a number from the classic table and its description.
 * @note Thrown by the runtime, caught by a handler's error trap or by the
 * dispatcher (see events.h).
 */
class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(int number);
    RuntimeError(int number, const QString& detail);

    int number() const { return m_number; }
    /** The description of the number; what the unhandled-error report shows. */
    QString description() const { return errorDescription(m_number); }
    /** Extra context (the path or the component involved); the unhandled-error report shows it. */
    const QString& detail() const { return m_detail; }

private:
    int m_number = 0;
    QString m_detail;
};

} // namespace forms
