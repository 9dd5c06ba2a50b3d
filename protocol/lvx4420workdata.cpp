#include "protocol/lvx4420workdata.h"

#include "link/datagrams.h"
#include "link/frame.h"
#include "link/logging.h"
#include "link/udpbind.h"
#include "protocol/frames.h"
#include "protocol/statuspayload.h"
#include "protocol/tables.h"

#include <QDebug>
#include <QSerialPort>
#include <QStringList>
#include <QUdpSocket>

using namespace lv;

LVX4420_workdata::LVX4420_workdata(QObject *parent, const LinkEndpoints &endpoints)
    : FourScren(parent, endpoints), m_commandSocket(new QUdpSocket(this))
{
    // A failed bind (port taken) leaves the socket able to send but deaf.
    lv::bindUdp(*m_commandSocket, QHostAddress::AnyIPv4, m_endpoints.localPort,
                m_endpoints.localPortOrAnyFree ? lv::WhenInUse::AnyFree : lv::WhenInUse::Fail,
                QAbstractSocket::DefaultForPlatform);
    connect(m_commandSocket, &QUdpSocket::readyRead, this, &LVX4420_workdata::ReceiveData);
}

LVX4420_workdata::~LVX4420_workdata() = default;

void LVX4420_workdata::setSerialPort(QSerialPort *port)
{
    m_serialPort = port;
}

void LVX4420_workdata::setTarget(const QString &address, uchar address1, uchar address2)
{
    const bool changed =
        address != m_targetAddress || address1 != m_address1 || address2 != m_address2;
    if (changed) {
        m_rxReaders.clear();
        m_replyPort = 0;
    }
    m_targetAddress = address;
    m_targetHost = QHostAddress(address);
    m_address1 = address1;
    m_address2 = address2;
    if (changed)
        emit targetChanged();
}

quint16 LVX4420_workdata::commandPort() const
{
    return m_commandSocket->state() == QAbstractSocket::BoundState ? m_commandSocket->localPort()
                                                                   : 0;
}

QString LVX4420_workdata::commandSocketError() const
{
    return commandPort() != 0 ? QString() : m_commandSocket->errorString();
}

void LVX4420_workdata::receiveSerialBytes(const QByteArray &data)
{
    collectFrames(data.constData(), int(data.size()));
}

void LVX4420_workdata::collectFrames(const char *data, int count)
{
    m_rxReaders.collect(QHostAddress(), 0, data, count,
                        [this](const QByteArray &frame) { takeFrame(frame); });
}

void LVX4420_workdata::takeFrame(const QByteArray &frame)
{
    if (isReadAllReply(frame))
        emit on_signals_Data(frame);
}

void LVX4420_workdata::ReceiveData()
{
    // Status reports over the network are taken from the selected device only,
    // and from the port its first report came from: anyone else on the LAN, or
    // another program on the device's own host, could otherwise rewrite the
    // operator's display.
    bool targetOk = false;
    const quint32 target = m_targetHost.toIPv4Address(&targetOk);
    readAllDatagrams(m_commandSocket,
                     [&](const QByteArray &datagram, const QHostAddress &from, quint16 port) {
                         bool fromOk = false;
                         const quint32 sender = from.toIPv4Address(&fromOk);
                         if (!targetOk || !fromOk || sender != target)
                             return;
                         if (m_replyPort != 0 && port != m_replyPort)
                             return;
                         m_rxReaders.collect(from, port, datagram.constData(), int(datagram.size()),
                                             [this, port](const QByteArray &frame) {
                                                 if (m_replyPort == 0 && isReadAllReply(frame))
                                                     m_replyPort = port;
                                                 if (m_replyPort == port)
                                                     takeFrame(frame);
                                             });
                     });
}

void LVX4420_workdata::sendData(uchar cInterface, QByteArray by)
{
    writeFrame(m_commandSocket, m_serialPort, m_targetHost, cInterface, by);
}

void LVX4420_workdata::transmit(uchar cInterface, const QByteArray &frame)
{
    sendData(cInterface, frame);
}

lv::FrameTarget LVX4420_workdata::target(uchar cInterface) const
{
    return {m_address1, m_address2, cInterface};
}

void LVX4420_workdata::emitFrame(uchar cInterface, const QByteArray &frame, bool logged)
{
    if (frame.isEmpty())
        return;
    const int code = uchar(frame[CodeOffset]);
    if (logged)
        qCDebug(lcFrames).noquote()
            << QString::fromUtf8(commandDescription(code)) << hexLine(frame);
    if (m_frameSink)
        m_frameSink(cInterface, frame);
    else
        sendData(cInterface, frame);
    if (code != CmdReadAll)
        ++m_commandsSent;
    emit frameSent(code);
}

void LVX4420_workdata::sendIpConfig(uchar cInterface, const QByteArray &addressBytes,
                                    uchar networkMode)
{
    emitFrame(cInterface, frames::ipConfig(target(cInterface), addressBytes, networkMode));
}

void LVX4420_workdata::sendLoadDefault(uchar cInterface)
{
    emitFrame(cInterface, frames::loadDefault(target(cInterface)));
}

void LVX4420_workdata::sendCustomName(uchar cInterface, const QString &name)
{
    emitFrame(cInterface, frames::customName(target(cInterface), name));
}

void LVX4420_workdata::sendOutputFormat(uchar cInterface, int formatCode)
{
    emitFrame(cInterface, frames::outputFormat(target(cInterface), formatCode));
}

void LVX4420_workdata::sendUmdText(uchar cInterface, int window, const QString &text)
{
    emitFrame(cInterface, frames::umdText(target(cInterface), window, text));
}

void LVX4420_workdata::sendReadAll(uchar cInterface)
{
    emitFrame(cInterface, frames::readAll(target(cInterface)));
}

void LVX4420_workdata::sendHeartbeatRead(uchar cInterface)
{
    // Every few seconds for as long as the program runs: no debug line.
    emitFrame(cInterface, frames::readAll(target(cInterface)), false);
}

void LVX4420_workdata::sendLayoutMode(uchar cInterface, int mode)
{
    emitFrame(cInterface, frames::layoutMode(target(cInterface), mode));
}

void LVX4420_workdata::sendWindowSource(uchar cInterface, int input, int window)
{
    emitFrame(cInterface, frames::windowSource(target(cInterface), input, window));
}

void LVX4420_workdata::sendUmdSwitch(uchar cInterface, int window, int state)
{
    emitFrame(cInterface, frames::umdSwitch(target(cInterface), window, state));
}

void LVX4420_workdata::sendAudioMeterSwitch(uchar cInterface, int window, int state)
{
    emitFrame(cInterface, frames::audioMeterSwitch(target(cInterface), window, state));
}

void LVX4420_workdata::sendAudioSource(uchar cInterface, int source)
{
    emitFrame(cInterface, frames::audioSource(target(cInterface), source));
}

void LVX4420_workdata::sendUmdTextColor(uchar cInterface, int selector, int color)
{
    emitFrame(cInterface, frames::umdTextColor(target(cInterface), selector, color));
}

void LVX4420_workdata::sendUmdBackgroundColor(uchar cInterface, int selector, int color)
{
    emitFrame(cInterface, frames::umdBackgroundColor(target(cInterface), selector, color));
}

void LVX4420_workdata::sendFormatStatusTextColor(uchar cInterface, int selector, int color)
{
    emitFrame(cInterface, frames::formatStatusTextColor(target(cInterface), selector, color));
}

void LVX4420_workdata::sendFormatStatusBackgroundColor(uchar cInterface, int selector, int color)
{
    emitFrame(cInterface, frames::formatStatusBackgroundColor(target(cInterface), selector, color));
}

void LVX4420_workdata::sendBorderColor(uchar cInterface, int state)
{
    emitFrame(cInterface, frames::borderColor(target(cInterface), state));
}

void LVX4420_workdata::sendLock(uchar cInterface, int state)
{
    emitFrame(cInterface, frames::lock(target(cInterface), state));
}

void LVX4420_workdata::sendWindowAudioChannel(uchar cInterface, int window, int pair)
{
    emitFrame(cInterface, frames::windowAudioChannel(target(cInterface), window, pair));
}

void LVX4420_workdata::sendTimeCodeTextColor(uchar cInterface, int selector, int color)
{
    emitFrame(cInterface, frames::timeCodeTextColor(target(cInterface), selector, color));
}

void LVX4420_workdata::sendTimeCodeBackgroundColor(uchar cInterface, int selector, int color)
{
    emitFrame(cInterface, frames::timeCodeBackgroundColor(target(cInterface), selector, color));
}

void LVX4420_workdata::sendAudioAlarmEnable(uchar cInterface, int state)
{
    emitFrame(cInterface, frames::audioAlarmEnable(target(cInterface), state));
}

void LVX4420_workdata::sendFontSize(uchar cInterface, int size)
{
    emitFrame(cInterface, frames::fontSize(target(cInterface), size));
}

void LVX4420_workdata::sendSaveCustom(uchar cInterface, int preset)
{
    emitFrame(cInterface, frames::saveCustom(target(cInterface), preset));
}

void LVX4420_workdata::sendLoadCustom(uchar cInterface, int preset)
{
    emitFrame(cInterface, frames::loadCustom(target(cInterface), preset));
}

void LVX4420_workdata::sendOneToOne(uchar cInterface)
{
    emitFrame(cInterface, frames::oneToOne(target(cInterface)));
}

void LVX4420_workdata::sendAllAudioMeters(uchar cInterface, int state)
{
    emitFrame(cInterface, frames::allAudioMeters(target(cInterface), state));
}

void LVX4420_workdata::sendAllUmd(uchar cInterface, int state)
{
    emitFrame(cInterface, frames::allUmd(target(cInterface), state));
}

void LVX4420_workdata::sendFormatStatusEnable(uchar cInterface, int state)
{
    emitFrame(cInterface, frames::formatStatusEnable(target(cInterface), state));
}

void LVX4420_workdata::sendTimeCodeEnable(uchar cInterface, int state)
{
    emitFrame(cInterface, frames::timeCodeEnable(target(cInterface), state));
}

void LVX4420_workdata::sendWorkMode(uchar cInterface, int mode)
{
    emitFrame(cInterface, frames::workMode(target(cInterface), mode));
}

void LVX4420_workdata::sendColor(uchar cInterface, const lv::ColorKind &kind, int selector,
                                 int color)
{
    emitFrame(cInterface, kind.build(target(cInterface), selector, color));
}
