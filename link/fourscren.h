#pragma once

#include "link/deviceentry.h"
#include "link/endpoints.h"
#include "link/senderreaders.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <array>

class QSerialPort;
class QUdpSocket;

// The link object: device discovery over a UDP broadcast or the serial port,
// the table of answers, and reception of serial bytes, which it republishes
// through sendSerialData for the protocol object.
class FourScren : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxDevices = 128;
    static constexpr int NameSize = DeviceEntry::NameSize;

    explicit FourScren(QObject *parent = nullptr, const LinkEndpoints &endpoints = {});
    ~FourScren() override;

    // The serial port is owned by the settings window; given once.
    void setSerialPort(QSerialPort *port);

    // Sends the discovery request, empties the device table and forgets the
    // unfinished bytes of earlier answers.
    void sendBroadcast(uchar cInterface);
    // Sends the discovery request to one address (a device on another
    // subnet) and keeps the devices already listed.
    void sendDiscoveryTo(const QHostAddress &address);

    // Frame reader of the discovery path, one per sender (a null address for
    // the serial line); checked frames go to storeDevice.
    void collectFrames(const char *data, int count, const QHostAddress &sender,
                       quint16 senderPort = 0);
    // Records one discovery answer; emits sigend_datapack when a row was added.
    void storeDevice(const QByteArray &frame, const QHostAddress &sender);

    int deviceCount() const { return m_deviceCount; }
    const DeviceEntry &device(int row) const { return m_devices[size_t(row)]; }

    const LinkEndpoints &endpoints() const { return m_endpoints; }
    void setBroadcastAddress(const QHostAddress &address)
    {
        m_endpoints.broadcastAddress = address;
    }
    void setDevicePort(quint16 port) { m_endpoints.devicePort = port; }

signals:
    void sigend_datapack();
    void sendSerialData(QByteArray data);
    // A frame could not be written (socket error, port closed); `reason`
    // names the link and the cause.
    void sendFailed(QString reason);

private slots:
    void ReceiveDatagram();
    void ReceiveSerialData();

protected:
    // Writes one frame to the UDP socket or the serial port; a failure is
    // reported through sendFailed and returned as false.
    bool writeFrame(QUdpSocket *socket, QSerialPort *serialPort, const QHostAddress &to,
                    uchar cInterface, const QByteArray &frame);

    LinkEndpoints m_endpoints;

private:
    QUdpSocket *m_discoverySocket = nullptr;
    QSerialPort *m_serialPort = nullptr;
    SenderReaders m_rxReaders;
    int m_deviceCount = 0;
    std::array<DeviceEntry, MaxDevices> m_devices{};
};
