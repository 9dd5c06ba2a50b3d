#pragma once
// Opening a serial line to the device: 8 data bits, no parity, one stop bit,
// no flow control, with the operator's reason when it cannot be opened.

#include <QString>

class QSerialPort;

namespace serialline
{

// Opens `port` (named `path`) for reading and writing at `baud` 8N1 and
// drops bytes a previous user left unread. An empty string on success, else
// one line saying why (no such device, no permission, ...).
QString open(QSerialPort &port, const QString &path, qint32 baud);

} // namespace serialline
