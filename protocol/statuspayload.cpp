#include "protocol/statuspayload.h"

#include "link/frame.h"
#include "protocol/tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

QString readStatusText(const uchar *bytes, int count)
{
    QString text;
    if (!bytes || count <= 0)
        return text;
    text.reserve((count + 1) / 2);
    for (int i = 0; i < count; i += 2) {
        const ushort low = bytes[i];
        const ushort high = (i + 1 < count) ? bytes[i + 1] : 0;
        const ushort unit = ushort(low | (high << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

QByteArray utf16leBytes(const QString &text, int maxChars)
{
    QByteArray out;
    const int n = std::min<int>(int(text.size()), maxChars);
    out.reserve(2 * n);
    for (int i = 0; i < n; ++i) {
        const ushort unit = text.at(i).unicode();
        if (unit == 0)
            break;
        out.append(char(unit & 0xFF));
        out.append(char(unit >> 8));
    }
    return out;
}

bool WindowStatus::operator==(const WindowStatus &o) const
{
    return source == o.source && umd == o.umd && umdTextColor == o.umdTextColor &&
           umdBackgroundColor == o.umdBackgroundColor && audioMeter == o.audioMeter &&
           channelPair == o.channelPair && formatTextColor == o.formatTextColor &&
           formatBackgroundColor == o.formatBackgroundColor &&
           timeCodeTextColor == o.timeCodeTextColor &&
           timeCodeBackgroundColor == o.timeCodeBackgroundColor && umdText == o.umdText;
}

bool StatusPayload::operator==(const StatusPayload &o) const
{
    return layoutModeCode == o.layoutModeCode && outputFormatCode == o.outputFormatCode &&
           audioSource == o.audioSource && allAudioMeters == o.allAudioMeters &&
           allUmd == o.allUmd && formatStatus == o.formatStatus && timeCode == o.timeCode &&
           audioAlarm == o.audioAlarm && border == o.border && locked == o.locked &&
           dhcp == o.dhcp && switcherMode == o.switcherMode && switcherSource == o.switcherSource &&
           windows == o.windows && deviceName == o.deviceName;
}

std::optional<StatusPayload> StatusPayload::fromFrame(const QByteArray &frame)
{
    const int length = int(frame.size());
    if (length < MinFrameSize)
        return std::nullopt;

    StatusPayload s;
    s.raw = frame.mid(FrameOffset, length - 3 - FrameOffset);
    const auto *p = reinterpret_cast<const uchar *>(s.raw.constData());
    const int size = int(s.raw.size());

    s.layoutModeCode = p[LayoutModeOffset];
    s.outputFormatCode = p[OutputFormatOffset] & 0x0F;
    s.audioSource = p[AudioOffset] & 0x1F;
    s.allAudioMeters = (p[AudioOffset] & 0x80) != 0;
    const quint8 flags = p[ControlFlagsOffset];
    s.allUmd = flags & AllUmdFlag;
    s.formatStatus = flags & FormatStatusFlag;
    s.timeCode = flags & TimeCodeFlag;
    s.audioAlarm = flags & AudioAlarmFlag;
    s.border = flags & BorderFlag;
    s.locked = flags & LockedFlag;
    s.dhcp = flags & DhcpFlag;
    s.switcherMode = flags & SwitcherModeFlag;

    for (int n = 0; n < 16; ++n) {
        WindowStatus &w = s.windows[size_t(n)];
        w.source = p[WindowSourceOffset + n];
        s.switcherSource[size_t(n)] = p[SwitcherSourceOffset + n];

        const uchar *umd = p + UmdAttrOffset + UmdAttrSize * n;
        w.umd = umd[0] & 0x01;
        w.umdTextColor = (umd[0] >> 1) & 0x0F;
        w.umdBackgroundColor = umd[1] & 0x1F;

        const uchar *attr = p + WindowAttrOffset + WindowAttrSize * n;
        w.audioMeter = attr[0] & 0x01;
        w.channelPair = (attr[0] >> 1) & 0x0F;
        w.formatTextColor = (attr[2] >> 1) & 0x0F;
        w.formatBackgroundColor = attr[3] & 0x1F;
        w.timeCodeTextColor = (attr[4] >> 1) & 0x0F;
        w.timeCodeBackgroundColor = attr[5] & 0x1F;

        const uchar *slot = p + UmdTextOffset + UmdTextSlotSize * n;
        w.umdText = readStatusText(slot + 1, std::min<int>(slot[0], UmdTextLimit));
    }

    const int nameCount =
        std::min({int(p[NameLengthOffset]), NameLimit, std::max(0, size - NameOffset)});
    s.deviceName = readStatusText(p + NameOffset, nameCount);
    return s;
}

QByteArray StatusPayload::toPayload() const
{
    const QByteArray name = utf16leBytes(deviceName, NameLimit / 2);
    std::vector<uchar> buffer(size_t(NameOffset) + size_t(name.size()), 0);
    uchar *p = buffer.data();

    p[LayoutModeOffset] = layoutModeCode;
    p[OutputFormatOffset] = outputFormatCode & 0x0F;
    p[AudioOffset] = quint8((audioSource & 0x1F) | (allAudioMeters ? 0x80 : 0));
    p[ControlFlagsOffset] =
        quint8((allUmd ? AllUmdFlag : 0) | (formatStatus ? FormatStatusFlag : 0) |
               (timeCode ? TimeCodeFlag : 0) | (audioAlarm ? AudioAlarmFlag : 0) |
               (border ? BorderFlag : 0) | (locked ? LockedFlag : 0) | (dhcp ? DhcpFlag : 0) |
               (switcherMode ? SwitcherModeFlag : 0));
    for (int n = 0; n < 16; ++n) {
        const WindowStatus &w = windows[size_t(n)];
        p[WindowSourceOffset + n] = w.source;
        p[SwitcherSourceOffset + n] = switcherSource[size_t(n)];

        uchar *umd = p + UmdAttrOffset + UmdAttrSize * n;
        umd[0] = quint8((w.umd ? 1 : 0) | ((w.umdTextColor & 0x0F) << 1));
        umd[1] = w.umdBackgroundColor & 0x1F;

        uchar *attr = p + WindowAttrOffset + WindowAttrSize * n;
        attr[0] = quint8((w.audioMeter ? 1 : 0) | ((w.channelPair & 0x0F) << 1));
        attr[2] = quint8((w.formatTextColor & 0x0F) << 1);
        attr[3] = w.formatBackgroundColor & 0x1F;
        attr[4] = quint8((w.timeCodeTextColor & 0x0F) << 1);
        attr[5] = w.timeCodeBackgroundColor & 0x1F;

        const QByteArray text = utf16leBytes(w.umdText, UmdTextLimit / 2);
        uchar *slot = p + UmdTextOffset + UmdTextSlotSize * n;
        slot[0] = quint8(text.size());
        std::memcpy(slot + 1, text.constData(), size_t(text.size()));
    }
    p[NameLengthOffset] = quint8(name.size());
    std::memcpy(p + NameOffset, name.constData(), size_t(name.size()));
    return QByteArray(reinterpret_cast<const char *>(p), int(buffer.size()));
}

QByteArray StatusPayload::toFrame(uchar iface) const
{
    // Body byte 17 precedes the payload; the panel does not read it.
    return lv::makeFrame(lv::DeviceAddress1, lv::DeviceAddress2, iface, lv::CmdReadAll,
                         QByteArray(1, '\0') + toPayload());
}
