/*
 * Opens a path once and does every check on that descriptor, so the file examined is the file
 * read, and reports a failure through the error text and an empty optional.
 */
#include "tools/gateway/smallfile.h"

#include "device/text.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes, QString *error)
{
    // Opened without waiting (a pipe without a writer would hold open()),
    // then judged by what was opened, not by a look at the path before.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot read '%1': %2")
                     .arg(escapedText(path), QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("'%1' is not a regular file").arg(escapedText(path));
        return std::nullopt;
    }
    // With AutoCloseHandle a successful open hands the descriptor to QFile, which closes it on
    // each return below; a failed open leaves it to the explicit close.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QStringLiteral("cannot read '%1': %2").arg(escapedText(path), file.errorString());
        return std::nullopt;
    }
    // One byte beyond the limit tells full from too large: with 65536 allowed, 65536 bytes pass
    // and 65537 are refused.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        *error =
            QStringLiteral("'%1' is larger than %2 bytes").arg(escapedText(path)).arg(maxBytes);
        return std::nullopt;
    }
    return bytes;
}
