#include "protocol/lvx4420workdata.h"

#include "link/frame.h"
#include "protocol/statuspayload.h"
#include "protocol/tables.h"

#include <QDebug>
#include <QSerialPort>
#include <QStringList>
#include <QUdpSocket>

using namespace lv;

QByteArray dottedOctets(const QString &text)
{
    QByteArray out(4, '\0');
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        out[i] = char(parts.at(i).trimmed().toInt() & 0xFF);
    return out;
}

LVX4420_workdata::LVX4420_workdata(QObject *parent, const LinkEndpoints &endpoints)
    : FourScren(parent, endpoints), m_commandSocket(new QUdpSocket(this))
{
    // A failed bind (port taken) leaves the socket able to send but deaf.
    m_commandSocket->bind(QHostAddress::AnyIPv4, m_endpoints.localPort);
    connect(m_commandSocket, &QUdpSocket::readyRead, this, &LVX4420_workdata::ReceiveData);
}

LVX4420_workdata::~LVX4420_workdata() = default;

void LVX4420_workdata::setSerialPort(QSerialPort *port)
{
    m_serialPort = port;
}

void LVX4420_workdata::setTarget(const QString &address, uchar address1, uchar address2)
{
    if (address != m_targetAddress || address1 != m_address1 || address2 != m_address2)
        m_rxReaders.clear();
    m_targetAddress = address;
    m_targetHost = QHostAddress(address);
    m_address1 = address1;
    m_address2 = address2;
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
    const auto *b = reinterpret_cast<const uchar *>(frame.constData());
    if (b[4] == DeviceAddress1 && b[5] == DeviceAddress2 && b[CodeOffset] == CmdReadAll)
        emit on_signals_Data(frame);
}

void LVX4420_workdata::ReceiveData()
{
    // Status reports over the network are taken from the selected device only:
    // anyone else on the LAN could otherwise rewrite the operator's display.
    bool targetOk = false;
    const quint32 target = m_targetHost.toIPv4Address(&targetOk);
    drainDatagrams(
        m_commandSocket, [&](const QByteArray &datagram, const QHostAddress &from, quint16 port) {
            bool fromOk = false;
            const quint32 sender = from.toIPv4Address(&fromOk);
            if (targetOk && fromOk && sender == target)
                m_rxReaders.collect(from, port, datagram.constData(), int(datagram.size()),
                                    [this](const QByteArray &frame) { takeFrame(frame); });
        });
}

void LVX4420_workdata::sendData(uchar cInterface, QByteArray by)
{
    writeFrame(m_commandSocket, m_serialPort, m_targetHost, cInterface, by);
}

void LVX4420_workdata::emitFrame(uchar cInterface, const char *debugText, const uchar *buf,
                                 quint16 length)
{
    if (length == 0)
        return;
    const QByteArray frame(reinterpret_cast<const char *>(buf), length);
    qDebug().noquote() << QString::fromUtf8(debugText) << hexLine(frame);
    if (m_frameSink)
        m_frameSink(cInterface, frame);
    else
        sendData(cInterface, frame);
    const int code = buf[CodeOffset];
    if (code != CmdReadAll)
        ++m_commandsSent;
    emit frameSent(code);
}

void LVX4420_workdata::sendValue(uchar cInterface, quint8 code, const char *debugText, int value)
{
    uchar buf[OutFrameCapacity] = {};
    emitFrame(cInterface, debugText, buf,
              packFrame(buf, m_address1, m_address2, cInterface, code, uchar(value)));
}

void LVX4420_workdata::sendPair(uchar cInterface, quint8 code, const char *debugText, int first,
                                int second)
{
    uchar buf[OutFrameCapacity] = {};
    emitFrame(
        cInterface, debugText, buf,
        packFrame(buf, m_address1, m_address2, cInterface, code, uchar(first), uchar(second)));
}

void LVX4420_workdata::sendIpConfig(uchar cInterface, const QByteArray &addressBytes,
                                    uchar networkMode)
{
    QByteArray bytes = addressBytes.left(12);
    bytes.append(12 - bytes.size(), '\0');
    uchar buf[OutFrameCapacity] = {};
    emitFrame(cInterface, "修改IP地址senbuf的数据", buf,
              packFrameBytesValue(buf, m_address1, m_address2, cInterface, CmdIpConfig,
                                  reinterpret_cast<const uchar *>(bytes.constData()), 12,
                                  networkMode));
}

void LVX4420_workdata::sendLoadDefault(uchar cInterface)
{
    sendValue(cInterface, CmdLoadDefault, "恢复出厂设置或加载当前文件设置senbuf的数据", 0);
}

void LVX4420_workdata::sendCustomName(uchar cInterface, const QString &name)
{
    const QByteArray text = utf16leBytes(name, MaxCustomNameChars);
    uchar buf[OutFrameCapacity] = {};
    emitFrame(cInterface, "修改自定义名字senbuf的数据", buf,
              packFrameBytes(buf, m_address1, m_address2, cInterface, CmdCustomName,
                             reinterpret_cast<const uchar *>(text.constData()), int(text.size())));
}

void LVX4420_workdata::sendOutputFormat(uchar cInterface, int formatCode)
{
    sendPair(cInterface, CmdOutputFormat, "修改分辨率senbuf的数据", 0, formatCode);
}

void LVX4420_workdata::sendUmdText(uchar cInterface, int window, const QString &text)
{
    const QByteArray bytes = utf16leBytes(text, MaxUmdTextChars);
    uchar buf[OutFrameCapacity] = {};
    emitFrame(cInterface, "修改UMD字符文字senbuf的数据", buf,
              packFrameUmdText(buf, m_address1, m_address2, cInterface, CmdUmdText, uchar(window),
                               reinterpret_cast<const uchar *>(bytes.constData()),
                               int(bytes.size())));
}

void LVX4420_workdata::sendReadAll(uchar cInterface)
{
    uchar buf[OutFrameCapacity] = {};
    emitFrame(cInterface, "点击readALL按钮senbuf的数据", buf,
              packFrame(buf, m_address1, m_address2, cInterface, CmdReadAll));
}

void LVX4420_workdata::sendLayoutMode(uchar cInterface, int mode)
{
    sendValue(cInterface, CmdLayoutMode, "修改显示模式列表senbuf的数据", mode);
}

void LVX4420_workdata::sendWindowSource(uchar cInterface, int input, int window)
{
    sendPair(cInterface, CmdWindowSource, "切换sdi输入源senbuf的数据", input, window);
}

void LVX4420_workdata::sendUmdSwitch(uchar cInterface, int window, int state)
{
    sendPair(cInterface, CmdUmdSwitch, "修改UMD字符开关senbuf的数据", window, state);
}

void LVX4420_workdata::sendAudioMeterSwitch(uchar cInterface, int window, int state)
{
    sendPair(cInterface, CmdAudioMeterSwitch, "修改音频柱开关senbuf的数据", window, state);
}

void LVX4420_workdata::sendAudioSource(uchar cInterface, int source)
{
    sendValue(cInterface, CmdAudioSource, "切换输出声源senbuf的数据", source);
}

void LVX4420_workdata::sendUmdTextColor(uchar cInterface, int selector, int color)
{
    sendPair(cInterface, CmdUmdTextColor, "修改UMD字符文本颜色senbuf的数据", selector, color);
}

void LVX4420_workdata::sendUmdBackgroundColor(uchar cInterface, int selector, int color)
{
    sendPair(cInterface, CmdUmdBackgroundColor, "修改UMD字符文本背景颜色senbuf的数据", selector,
             color);
}

void LVX4420_workdata::sendFormatStatusTextColor(uchar cInterface, int selector, int color)
{
    sendPair(cInterface, CmdFormatStatusTextColor, "修改OSD源状态文本颜色senbuf的数据", selector,
             color);
}

void LVX4420_workdata::sendFormatStatusBackgroundColor(uchar cInterface, int selector, int color)
{
    sendPair(cInterface, CmdFormatStatusBackgroundColor, "修改OSD源状态背景颜色senbuf的数据",
             selector, color);
}

void LVX4420_workdata::sendBorderColor(uchar cInterface, int state)
{
    sendValue(cInterface, CmdBorderColor, "修改边框开关senbuf的数据", state);
}

void LVX4420_workdata::sendLock(uchar cInterface, int state)
{
    sendValue(cInterface, CmdLock, "锁定状态(键盘、pc软件)senbuf的数据", state);
}

void LVX4420_workdata::sendWindowAudioChannel(uchar cInterface, int window, int pair)
{
    sendPair(cInterface, CmdWindowAudioChannel, "切换窗口输出音频源senbuf的数据", window, pair);
}

void LVX4420_workdata::sendTimeCodeTextColor(uchar cInterface, int selector, int color)
{
    sendPair(cInterface, CmdTimeCodeTextColor, "修改OSD源状态文本颜色senbuf的数据", selector,
             color);
}

void LVX4420_workdata::sendTimeCodeBackgroundColor(uchar cInterface, int selector, int color)
{
    sendPair(cInterface, CmdTimeCodeBackgroundColor, "修改OSD源状态背景颜色senbuf的数据", selector,
             color);
}

void LVX4420_workdata::sendAudioAlarmEnable(uchar cInterface, int state)
{
    sendValue(cInterface, CmdAudioAlarmEnable, "音频报警使能开关senbuf的数据", state);
}

void LVX4420_workdata::sendFontSize(uchar cInterface, int size)
{
    sendValue(cInterface, CmdFontSize, "设置输出的字体大小senbuf的数据", size);
}

void LVX4420_workdata::sendSaveCustom(uchar cInterface, int preset)
{
    sendValue(cInterface, CmdSaveCustom, "保存当前的配置到custom1/custom2senbuf的数据", preset);
}

void LVX4420_workdata::sendLoadCustom(uchar cInterface, int preset)
{
    sendValue(cInterface, CmdLoadCustom, "加载custom1/custom2配置senbuf的数据", preset);
}

void LVX4420_workdata::sendOneToOne(uchar cInterface)
{
    uchar buf[OutFrameCapacity] = {};
    emitFrame(cInterface, "矩阵一一对应senbuf的数据", buf,
              packFrame(buf, m_address1, m_address2, cInterface, CmdOneToOne));
}

void LVX4420_workdata::sendAllAudioMeters(uchar cInterface, int state)
{
    sendValue(cInterface, CmdAllAudioMeters, "修改所有音频柱开关senbuf的数据", state);
}

void LVX4420_workdata::sendAllUmd(uchar cInterface, int state)
{
    sendValue(cInterface, CmdAllUmd, "一键设置所有umd字符开关senbuf的数据", state);
}

void LVX4420_workdata::sendFormatStatusEnable(uchar cInterface, int state)
{
    sendValue(cInterface, CmdFormatStatusEnable, "修改OSD源状态开关senbuf的数据", state);
}

void LVX4420_workdata::sendTimeCodeEnable(uchar cInterface, int state)
{
    sendValue(cInterface, CmdTimeCodeEnable, "设置所有时间码开关senbuf的数据", state);
}

void LVX4420_workdata::sendWorkMode(uchar cInterface, int mode)
{
    sendValue(cInterface, CmdWorkMode, "切换矩阵和多画面模式senbuf的数据", mode);
}
