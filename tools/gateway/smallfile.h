#pragma once
// Reading the small files a gateway is started with (its settings, its
// token): a regular file only, read whole up to a limit. Anything else at the
// path — a directory, a pipe, a device such as /dev/zero — is refused without
// reading from it, so that a start never waits on a pipe's writer nor reads
// without end.

#include <QByteArray>
#include <QString>

#include <optional>

// The bytes of the regular file at `path`, or nothing with `*error` saying
// why: it cannot be opened, it is not a regular file, or it holds more than
// `maxBytes` (checked by reading, not by the size the file system reports).
std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes, QString *error);
