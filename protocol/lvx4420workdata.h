#pragma once

#include "link/fourscren.h"
#include "protocol/colorkinds.h"
#include "protocol/frames.h"

#include <QByteArray>
#include <QString>

// The protocol object: one encoder per device command, the command socket
// that sends them and receives the device's status reports, and the reader
// that hands checked read-all replies on as on_signals_Data.
//
// Every encoder takes the interface selector first (1 = network, 0 = serial),
// builds one frame for the target's address bytes with the frame builders
// (protocol/frames.h), writes one debug line (its description, then the frame
// in hex) and sends it. Nothing is range-checked or acknowledged.
class LVX4420_workdata : public FourScren
{
    Q_OBJECT

public:
    explicit LVX4420_workdata(QObject *parent = nullptr, const LinkEndpoints &endpoints = {});
    ~LVX4420_workdata() override;

    // Stores the port for serial output (reception comes via receiveSerialBytes).
    void setSerialPort(QSerialPort *port);
    QSerialPort *serialPort() const { return m_serialPort; }
    // The selected device: its IPv4 text and its two address bytes. A change
    // of target forgets the unfinished bytes of the previous one.
    void setTarget(const QString &address, uchar address1, uchar address2);
    QString targetAddress() const { return m_targetAddress; }
    // The port the target's status reports come from: learned from its first
    // report after setTarget (0 until then); reports from any other port are
    // not taken. A device restarted on another port is learned again after
    // setTarget or forgetReplyPort.
    quint16 replyPort() const { return m_replyPort; }
    void forgetReplyPort() { m_replyPort = 0; }

    // Local port the command socket is bound to (0 when the bind failed).
    quint16 commandPort() const;
    // Why the command socket could not bind (port taken, no permission);
    // empty when it is bound.
    QString commandSocketError() const;

    // When set, every frame an encoder builds goes to `sink` instead of the
    // transport (dry runs of the command-line controller).
    using FrameSink = std::function<void(uchar cInterface, const QByteArray &frame)>;
    void setFrameSink(FrameSink sink) { m_frameSink = std::move(sink); }
    // Writes a frame built elsewhere to the transport (the device's address
    // or the serial port), past the frame sink: a queue that takes frames
    // from the sink and paces them sends them on with this. A failure is
    // reported through sendFailed.
    void transmit(uchar cInterface, const QByteArray &frame);

    // Serial bytes republished by the link object.
    void receiveSerialBytes(const QByteArray &data);
    // Frame reader of the status path for the serial line (or any one stream);
    // datagrams are read per sender.
    void collectFrames(const char *data, int count);

    // Encoders, one per command code.
    void sendIpConfig(uchar cInterface, const QByteArray &addressBytes, uchar networkMode); // 0x05
    void sendLoadDefault(uchar cInterface);                                                 // 0x0B
    void sendCustomName(uchar cInterface, const QString &name);                             // 0x0F
    void sendOutputFormat(uchar cInterface, int formatCode);                                // 0x19
    void sendUmdText(uchar cInterface, int window, const QString &text);                    // 0x1E
    void sendReadAll(uchar cInterface);                                                     // 0x32
    void sendLayoutMode(uchar cInterface, int mode);                                        // 0x33
    void sendWindowSource(uchar cInterface, int input, int window);                         // 0x34
    void sendUmdSwitch(uchar cInterface, int window, int state);                            // 0x36
    void sendAudioMeterSwitch(uchar cInterface, int window, int state);                     // 0x37
    void sendAudioSource(uchar cInterface, int source);                                     // 0x39
    void sendUmdTextColor(uchar cInterface, int selector, int color);                       // 0x3B
    void sendUmdBackgroundColor(uchar cInterface, int selector, int color);                 // 0x3C
    void sendFormatStatusTextColor(uchar cInterface, int selector, int color);              // 0x3D
    void sendFormatStatusBackgroundColor(uchar cInterface, int selector, int color);        // 0x3E
    void sendBorderColor(uchar cInterface, int state);                                      // 0x3F
    void sendLock(uchar cInterface, int state);                                             // 0x50
    void sendWindowAudioChannel(uchar cInterface, int window, int pair);                    // 0x52
    void sendTimeCodeTextColor(uchar cInterface, int selector, int color);                  // 0x54
    void sendTimeCodeBackgroundColor(uchar cInterface, int selector, int color);            // 0x55
    void sendAudioAlarmEnable(uchar cInterface, int state);                                 // 0x56
    void sendFontSize(uchar cInterface, int size);                                          // 0x57
    void sendSaveCustom(uchar cInterface, int preset);                                      // 0x58
    void sendLoadCustom(uchar cInterface, int preset);                                      // 0x59
    void sendOneToOne(uchar cInterface);                                                    // 0x5A
    void sendAllAudioMeters(uchar cInterface, int state);                                   // 0x5B
    void sendAllUmd(uchar cInterface, int state);                                           // 0x5C
    void sendFormatStatusEnable(uchar cInterface, int state);                               // 0x5D
    void sendTimeCodeEnable(uchar cInterface, int state);                                   // 0x5E
    void sendWorkMode(uchar cInterface, int mode);                                          // 0x62

    // A read-all without its debug line, for the link's heartbeat.
    void sendHeartbeatRead(uchar cInterface);
    // The colour command of `kind` (one of the six above).
    void sendColor(uchar cInterface, const lv::ColorKind &kind, int selector, int color);

    // Frames other than read-all requests handed to the transport so far:
    // a reply that follows a change may differ from the one before it.
    quint64 commandsSent() const { return m_commandsSent; }

signals:
    void on_signals_Data(QByteArray data);
    // One frame was handed to the transport; `code` is its command code.
    void frameSent(int code);
    // setTarget chose another device.
    void targetChanged();

private slots:
    void ReceiveData();
    void sendData(uchar cInterface, QByteArray by);

private:
    // The frames of this target over `cInterface`.
    lv::FrameTarget target(uchar cInterface) const;
    // Writes the frame's debug line and sends it (an empty frame is dropped).
    void emitFrame(uchar cInterface, const QByteArray &frame, bool logged = true);
    void takeFrame(const QByteArray &frame);

    QUdpSocket *m_commandSocket = nullptr;
    QSerialPort *m_serialPort = nullptr;
    QString m_targetAddress;
    QHostAddress m_targetHost; // m_targetAddress, parsed once in setTarget
    quint8 m_address1 = 0;
    quint8 m_address2 = 0;
    quint16 m_replyPort = 0;
    SenderReaders m_rxReaders;
    FrameSink m_frameSink;
    quint64 m_commandsSent = 0;
};
