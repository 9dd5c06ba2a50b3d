/*
 * Opens a serial port and makes it ready for talking to the device: speed and framing set, old
 * input dropped. The returned text is the only sign of failure, so a caller tests it before using
 * the port; a port that opened but could not be set up is closed again.
 */
#include "device/serialline.h"

#include <QSerialPort>

namespace serialline
{

// `path` only serves the messages. The device opened is the one already set in `port`.
QString open(QSerialPort &port, const QString &path, qint32 baud)
{
    if (!port.open(QIODevice::ReadWrite)) {
        switch (port.error()) {
        case QSerialPort::DeviceNotFoundError:
            return QStringLiteral("no such serial device: %1").arg(path);
        case QSerialPort::PermissionError:
            return QStringLiteral("permission denied for %1, or another program has it open: "
                                  "the user must be in the group that owns the device, usually "
                                  "dialout")
                .arg(path);
        default:
            return QStringLiteral("cannot open %1: %2").arg(path, port.errorString());
        }
    }
    // The chain stops at the first setting that fails, so the error text read below belongs to it.
    if (!port.setBaudRate(baud) || !port.setDataBits(QSerialPort::Data8) ||
        !port.setParity(QSerialPort::NoParity) || !port.setStopBits(QSerialPort::OneStop) ||
        !port.setFlowControl(QSerialPort::NoFlowControl)) {
        // The message is built before close(), which resets the port's error text.
        const QString error = QStringLiteral("cannot set %1 to %2 baud 8N1: %3")
                                  .arg(path)
                                  .arg(baud)
                                  .arg(port.errorString());
        port.close();
        return error;
    }
    // Bytes a previous user left unread on the line are not answers to us.
    port.clear(QSerialPort::Input);
    return {};
}

} // namespace serialline
