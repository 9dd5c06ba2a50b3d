#include "tools/ctl/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

bool stdoutClosed = false;
QString failure;

void fail(int error)
{
    if (failure.isEmpty())
        failure = QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

void guardStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one: the ones below are open.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0)
            close(opened);
        if (fd == 1)
            stdoutClosed = true;
    }
}

bool writeOutput(const QByteArray &bytes)
{
    if (!failure.isEmpty())
        return false;
    if (stdoutClosed) {
        failure = QStringLiteral("standard output is closed");
        return false;
    }
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    if (written != size_t(bytes.size()) || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        fail(errno ? errno : EIO);
        return false;
    }
    return true;
}

QString outputFailure()
{
    return failure;
}

void flushOutput()
{
    if (failure.isEmpty() && !stdoutClosed && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        fail(errno ? errno : EIO);
}
