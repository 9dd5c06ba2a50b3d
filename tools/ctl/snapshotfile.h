#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

// Where `snapshot save` writes. A regular file (new or existing, also through
// a symbolic link) is replaced as a whole only once every byte is written and
// flushed; on any failure the old file stays as it was. A character device or
// a pipe is written into directly (never replaced by a regular file);
// anything else is refused.
class SnapshotFile
{
public:
    // Both return an empty string on success, else what went wrong.
    QString open(const QString &path);
    QString write(const QByteArray &bytes);

private:
    QSaveFile m_replace;
    QFile m_direct;
    bool m_isDirect = false;
};
