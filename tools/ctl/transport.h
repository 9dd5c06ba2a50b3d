#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QSerialPort;
class QUdpSocket;

// The controller's line to the device: one UDP socket (commands, status
// replies and discovery answers all arrive on it) or one serial port. Every
// failure comes back as a message for the operator.
class CtlTransport : public QObject
{
    Q_OBJECT

public:
    explicit CtlTransport(QObject *parent = nullptr);
    ~CtlTransport() override;

    // Both return an empty string on success, else what went wrong.
    // With `orAnyFree`, a free port is taken when `localPort` is in use.
    QString openUdp(quint16 localPort, bool orAnyFree = false);
    QString openSerial(const QString &path, qint32 baud);

    bool isSerial() const { return m_serial != nullptr; }
    bool isUdp() const { return m_udp != nullptr; }
    quint16 localPort() const; // the UDP socket's port
    // The interface byte of frames sent on this line: 1 over UDP, 0 over serial.
    uchar interfaceByte() const { return isSerial() ? 0 : 1; }

    // Sends one frame (to `to`:`port` over UDP; the serial line ignores them).
    QString send(const QByteArray &frame, const QHostAddress &to, quint16 port);
    // Waits until everything written has left (serial); empty string on success.
    QString flush(int timeoutMs);

signals:
    // Bytes received; `from` is null for the serial line.
    void received(const QByteArray &bytes, const QHostAddress &from);
    // The line broke while in use.
    void failed(const QString &message);

private:
    void readUdp();
    void readSerial();

    QUdpSocket *m_udp = nullptr;
    QSerialPort *m_serial = nullptr;
    QString m_path;
};
