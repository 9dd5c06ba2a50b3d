#include "link/frame.h"

#include <cstring>
#include <initializer_list>

namespace
{

struct Part {
    const uchar *data;
    int count;
};

// Writes header, length, addresses, interface, reserved bytes, code, the body
// parts in order, checksum and trailer. Returns 0 if it does not fit `capacity`.
quint16 writeFrame(uchar *buf, int capacity, uchar addr1, uchar addr2, uchar iface, uchar code,
                   std::initializer_list<Part> body)
{
    int bodyLength = 0;
    for (const Part &p : body) {
        if (p.count < 0)
            return 0;
        bodyLength += p.count;
    }
    const int total = lv::FrameOverhead + bodyLength;
    if (total > capacity || total > 0xFFFF)
        return 0;

    buf[0] = lv::FrameHeader1;
    buf[1] = lv::FrameHeader2;
    buf[2] = uchar(total & 0xFF);
    buf[3] = uchar(total >> 8);
    buf[4] = addr1;
    buf[5] = addr2;
    buf[6] = iface;
    std::memset(buf + 7, 0, 9);
    buf[lv::CodeOffset] = code;
    int pos = lv::BodyOffset;
    for (const Part &p : body) {
        if (p.count > 0)
            std::memcpy(buf + pos, p.data, size_t(p.count));
        pos += p.count;
    }
    const quint16 sum = lv::frameSum(buf, pos);
    buf[pos++] = uchar(sum & 0xFF);
    buf[pos++] = uchar(sum >> 8);
    buf[pos++] = lv::FrameTrailer;
    return quint16(total);
}

} // namespace

namespace lv
{

quint16 frameSum(const uchar *data, int count)
{
    quint16 sum = 0;
    for (int i = 0; i < count; ++i)
        sum = quint16(sum + data[i]);
    return sum;
}

bool isValidFrame(const QByteArray &frame)
{
    const int n = frame.size();
    if (n < MinFrameSize || n > MaxFrameSize)
        return false;
    const auto *b = reinterpret_cast<const uchar *>(frame.constData());
    if (b[0] != FrameHeader1 || b[1] != FrameHeader2 || b[n - 1] != FrameTrailer)
        return false;
    if (b[2] + 256 * b[3] != n)
        return false;
    return frameSum(b, n - 3) == b[n - 3] + 256 * b[n - 2];
}

QByteArray makeFrame(uchar addr1, uchar addr2, uchar iface, uchar code, const QByteArray &body)
{
    QByteArray out(FrameOverhead + body.size(), '\0');
    const quint16 n =
        writeFrame(reinterpret_cast<uchar *>(out.data()), MaxFrameSize, addr1, addr2, iface, code,
                   {{reinterpret_cast<const uchar *>(body.constData()), int(body.size())}});
    return n ? out : QByteArray();
}

QByteArray hexLine(const QByteArray &frame)
{
    return frame.toHex(' ');
}

} // namespace lv

quint16 packFrame(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code)
{
    return writeFrame(buf, lv::OutFrameCapacity, addr1, addr2, iface, code, {});
}

quint16 packFrame(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code, uchar value)
{
    return writeFrame(buf, lv::OutFrameCapacity, addr1, addr2, iface, code, {{&value, 1}});
}

quint16 packFrame(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code, uchar value1,
                  uchar value2)
{
    const uchar values[2] = {value1, value2};
    return writeFrame(buf, lv::OutFrameCapacity, addr1, addr2, iface, code, {{values, 2}});
}

quint16 packFrameBytes(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code,
                       const uchar *data, int count)
{
    return writeFrame(buf, lv::OutFrameCapacity, addr1, addr2, iface, code, {{data, count}});
}

quint16 packFrameBytesValue(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code,
                            const uchar *data, int count, uchar value)
{
    return writeFrame(buf, lv::OutFrameCapacity, addr1, addr2, iface, code,
                      {{data, count}, {&value, 1}});
}

quint16 packFrameUmdText(uchar *buf, uchar addr1, uchar addr2, uchar iface, uchar code,
                         uchar window, const uchar *text, int count)
{
    static const uchar fixed[7] = {0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01};
    return writeFrame(buf, lv::OutFrameCapacity, addr1, addr2, iface, code,
                      {{&window, 1}, {fixed, 7}, {text, count}});
}

quint16 packDiscoveryFrame(uchar *buf, uchar iface)
{
    return writeFrame(buf, lv::OutFrameCapacity, lv::DiscoveryAddress1, lv::DiscoveryAddress2,
                      iface, lv::DiscoveryCode, {});
}
