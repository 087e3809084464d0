// SPDX-License-Identifier: MIT
#include "files/filedevice.h"

namespace forms {

FileDevice::FileDevice(const OpenFile& file)
    : m_file(file)
{
    // Opened read-only here, so a reader can use the device at once; writeData fails every write
    // with -1.
    open(QIODevice::ReadOnly);
}

qint64 FileDevice::readData(char* data, qint64 maxSize)
{
    // Reads at the device's own position through readAt.
    return m_file.readAt(data, maxSize, pos());
}

qint64 FileDevice::writeData(const char* /*data*/, qint64 /*maxSize*/)
{
    return -1;
}

} // namespace forms
