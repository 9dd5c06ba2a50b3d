#pragma once
// Frame builders: one per command code, each returning the whole frame for a
// target and its arguments. They do no I/O, so a tool that only needs the
// bytes (the controller, the simulator's tests, a gateway) needs no socket.
//
// Values are written as their low 8 bits; nothing is range-checked here.

#include "link/frame.h"

#include <QByteArray>
#include <QString>

namespace lv
{

// Where a frame goes: the device's address bytes and the interface byte
// (1 = network, 0 = serial).
struct FrameTarget {
    quint8 address1 = DeviceAddress1;
    quint8 address2 = DeviceAddress2;
    quint8 iface = 1;
};

namespace frames
{

QByteArray ipConfig(const FrameTarget &t, const QByteArray &addressBytes,
                    uchar networkMode);                                                // 0x05
QByteArray loadDefault(const FrameTarget &t);                                          // 0x0B
QByteArray customName(const FrameTarget &t, const QString &name);                      // 0x0F
QByteArray outputFormat(const FrameTarget &t, int formatCode);                         // 0x19
QByteArray umdText(const FrameTarget &t, int window, const QString &text);             // 0x1E
QByteArray readAll(const FrameTarget &t);                                              // 0x32
QByteArray layoutMode(const FrameTarget &t, int mode);                                 // 0x33
QByteArray windowSource(const FrameTarget &t, int input, int window);                  // 0x34
QByteArray umdSwitch(const FrameTarget &t, int window, int state);                     // 0x36
QByteArray audioMeterSwitch(const FrameTarget &t, int window, int state);              // 0x37
QByteArray audioSource(const FrameTarget &t, int source);                              // 0x39
QByteArray umdTextColor(const FrameTarget &t, int selector, int color);                // 0x3B
QByteArray umdBackgroundColor(const FrameTarget &t, int selector, int color);          // 0x3C
QByteArray formatStatusTextColor(const FrameTarget &t, int selector, int color);       // 0x3D
QByteArray formatStatusBackgroundColor(const FrameTarget &t, int selector, int color); // 0x3E
QByteArray borderColor(const FrameTarget &t, int state);                               // 0x3F
QByteArray lock(const FrameTarget &t, int state);                                      // 0x50
QByteArray windowAudioChannel(const FrameTarget &t, int window, int pair);             // 0x52
QByteArray timeCodeTextColor(const FrameTarget &t, int selector, int color);           // 0x54
QByteArray timeCodeBackgroundColor(const FrameTarget &t, int selector, int color);     // 0x55
QByteArray audioAlarmEnable(const FrameTarget &t, int state);                          // 0x56
QByteArray fontSize(const FrameTarget &t, int size);                                   // 0x57
QByteArray saveCustom(const FrameTarget &t, int preset);                               // 0x58
QByteArray loadCustom(const FrameTarget &t, int preset);                               // 0x59
QByteArray oneToOne(const FrameTarget &t);                                             // 0x5A
QByteArray allAudioMeters(const FrameTarget &t, int state);                            // 0x5B
QByteArray allUmd(const FrameTarget &t, int state);                                    // 0x5C
QByteArray formatStatusEnable(const FrameTarget &t, int state);                        // 0x5D
QByteArray timeCodeEnable(const FrameTarget &t, int state);                            // 0x5E
QByteArray workMode(const FrameTarget &t, int mode);                                   // 0x62

// The discovery request (address 0x81 0xFF, code 0xFF, no body).
QByteArray discovery(uchar iface);

// Builders of the same shape, for tables of commands.
using ValueBuilder = QByteArray (*)(const FrameTarget &, int);
using PairBuilder = QByteArray (*)(const FrameTarget &, int, int);

} // namespace frames

// True when a checked frame is a device's read-all reply (address 0xA1 0xFF,
// code 0x32), the one frame that carries the device's state.
bool isReadAllReply(const QByteArray &frame);

// The description a frame's debug line starts with, by command code.
const char *commandDescription(int code);

} // namespace lv
