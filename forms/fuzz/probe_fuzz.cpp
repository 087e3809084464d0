// SPDX-License-Identifier: MIT
// The media check from any bytes, written to a file as the viewer meets it:
// it never crashes, and it never opens a network socket, whatever addresses
// a playlist, manifest or session description in the file names. The file's
// extension, which the container detection weighs, follows the input's size.
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QString>

#include "errors/runtimeerror.h"
#include "files/posixfiles.h"
#include "media/mediaprobe.h"

// Found before the C library's by every library the probe uses.
extern "C" int socket(int domain, int type, int protocol) noexcept
{
    if (domain == AF_INET || domain == AF_INET6)
        std::abort(); // the probe reached for the network
    return static_cast<int>(::syscall(SYS_socket, domain, type, protocol));
}

namespace {

const char* const kExtensions[] = { ".mpg", ".mp3", ".wav", ".mid", ".avi", ".mov", ".wma", ".ra" };

QString inputPath(size_t size)
{
    static const std::string folder = [] {
        char name[] = "/tmp/probe_fuzz.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return std::string(name);
    }();
    return QString::fromStdString(folder + "/input" + kExtensions[size % std::size(kExtensions)]);
}

void write(const QString& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = inputPath(size);
    write(path, data, size);
    try {
        forms::OpenFile file(path);
        forms::probeMedia(file, path);
    } catch (const forms::RuntimeError&) {
        // Refused: the expected answer for almost every input.
    }
    std::remove(path.toLocal8Bit().constData());
    return 0;
}
