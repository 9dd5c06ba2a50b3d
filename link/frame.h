#pragma once
// Frame layout shared by every message to and from the device:
//
//   0  A5 6C            header
//   2  length (LE16)    whole frame, header and trailer included: 20 + body
//   4  address 1, 2     device address bytes (0x81 0xFF for discovery requests)
//   6  interface        1 = network (UDP), 0 = serial
//   7  nine zero bytes
//  16  command code
//  17  body
//  17+N checksum (LE16) sum of bytes 0 .. 16+N, modulo 65536
//  19+N AE              trailer

#include <QByteArray>
#include <QtGlobal>

namespace lv
{

constexpr quint8 FrameHeader1 = 0xA5;
constexpr quint8 FrameHeader2 = 0x6C;
constexpr quint8 FrameTrailer = 0xAE;
constexpr int FrameOverhead = 20; // a frame without body
constexpr int MinFrameSize = 20;
constexpr int MaxFrameSize = 1056;       // the longest frame a reader accepts
constexpr int OutFrameCapacity = 128;    // buffer size of every outgoing command
constexpr int StatusReportMinSize = 778; // the shortest read-all reply (empty name)
constexpr int CodeOffset = 16;
constexpr int BodyOffset = 17;

// Address bytes of a device reply and of discovery requests.
constexpr quint8 DeviceAddress1 = 0xA1;
constexpr quint8 DeviceAddress2 = 0xFF;
constexpr quint8 DiscoveryAddress1 = 0x81;
constexpr quint8 DiscoveryAddress2 = 0xFF;
constexpr quint8 DiscoveryCode = 0xFF;

// Sum of bytes, as the 16-bit accumulator of the frame checksum.
quint16 frameSum(const uchar *data, int count);

// True when `frame` is one whole frame: header, length field equal to its
// size, trailer and checksum.
bool isValidFrame(const QByteArray &frame);

} // namespace lv

// The frame builder family. Each member writes one whole frame into `buf`
// (at least OutFrameCapacity bytes, zero-filled by the caller) and returns
// its total length, or 0 when the frame would not fit into the buffer.

// No body: read-all, one-to-one.
quint16 packFrame(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code);
// One value byte.
quint16 packFrame(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code, uchar value);
// Two value bytes.
quint16 packFrame(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code, uchar value1,
                  uchar value2);
// A byte string as body.
quint16 packFrameBytes(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code,
                       const uchar *data, int count);
// A byte string followed by one value byte.
quint16 packFrameBytesValue(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code,
                            const uchar *data, int count, uchar value);
// UMD text: window number, the fixed bytes 01 00 01 00 01 00 01, then the text bytes.
quint16 packFrameUmdText(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code,
                         uchar window, const uchar *text, int count);
// Discovery request: address 0x81 0xFF, code 0xFF, no body.
quint16 packDiscoveryFrame(uchar *buf, uchar iface);

namespace lv
{
// Builds a frame of any size (up to MaxFrameSize) with the given body; used for
// the device's own replies (simulator, tests). Returns an empty array when the
// frame would exceed MaxFrameSize.
QByteArray makeFrame(uchar addr1, uchar addr2, uchar iface, uchar code, const QByteArray &body);

// Lower-case hexadecimal byte pairs separated by single blanks, as in the debug lines.
QByteArray hexLine(const QByteArray &frame);
} // namespace lv
