#include "tools/ctl/snapshotfile.h"

#include <QFileInfo>
#include <sys/stat.h>

QString SnapshotFile::open(const QString &path)
{
    const QFileInfo info(path);
    struct stat st = {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
            return S_ISDIR(st.st_mode)
                       ? QStringLiteral("is a directory")
                       : QStringLiteral("is neither a regular file, a character device nor a pipe");
        m_isDirect = true;
        m_direct.setFileName(path);
        if (!m_direct.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return m_direct.errorString();
        return QString();
    }
    // The link's target is replaced, not the link.
    m_replace.setFileName(exists ? info.canonicalFilePath() : path);
    if (!m_replace.open(QIODevice::WriteOnly))
        return m_replace.errorString();
    return QString();
}

QString SnapshotFile::write(const QByteArray &bytes)
{
    QFileDevice &file = m_isDirect ? static_cast<QFileDevice &>(m_direct) : m_replace;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (m_isDirect) {
        const QString error = written ? QString() : m_direct.errorString();
        m_direct.close();
        return error;
    }
    if (!written) {
        const QString error = m_replace.errorString();
        m_replace.cancelWriting(); // the new file is discarded; the old one stays
        return error;
    }
    if (!m_replace.commit())
        return m_replace.errorString();
    return QString();
}
