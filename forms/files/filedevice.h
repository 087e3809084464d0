// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>

#include "files/posixfiles.h"

namespace forms {

/**
 * An open file as a Qt device, read-only, that ends at the size the file
 * had when it was opened.
 * @note A reader handed this device never chases a file that another
 * program is still writing. The file must outlive the device.
 */
class FileDevice : public QIODevice {
public:
    /** Opens the device for reading. */
    explicit FileDevice(const OpenFile& file);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    const OpenFile& m_file;
};

} // namespace forms
