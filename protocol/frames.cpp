#include "protocol/frames.h"

#include "protocol/commandtable.h"
#include "protocol/statuspayload.h"
#include "protocol/tables.h"

namespace lv
{

namespace
{

QByteArray fromBuffer(const uchar *buf, quint16 length)
{
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

QByteArray bare(const FrameTarget &t, quint8 code)
{
    uchar buf[OutFrameCapacity] = {};
    return fromBuffer(buf, packFrame(buf, t.address1, t.address2, t.iface, code));
}

QByteArray value(const FrameTarget &t, quint8 code, int v)
{
    uchar buf[OutFrameCapacity] = {};
    return fromBuffer(buf, packFrame(buf, t.address1, t.address2, t.iface, code, uchar(v)));
}

QByteArray pair(const FrameTarget &t, quint8 code, int first, int second)
{
    uchar buf[OutFrameCapacity] = {};
    return fromBuffer(
        buf, packFrame(buf, t.address1, t.address2, t.iface, code, uchar(first), uchar(second)));
}

} // namespace

bool isReadAllReply(const QByteArray &frame)
{
    const auto *b = reinterpret_cast<const uchar *>(frame.constData());
    return frame.size() > CodeOffset && b[4] == DeviceAddress1 && b[5] == DeviceAddress2 &&
           b[CodeOffset] == CmdReadAll;
}

const char *commandDescription(int code)
{
    if (code == DiscoveryCode)
        return "SendBroadcastBuf";
    if (const CommandSpec *row = commandSpec(code))
        return row->description;
    return "senbuf";
}

namespace frames
{

QByteArray ipConfig(const FrameTarget &t, const QByteArray &addressBytes, uchar networkMode)
{
    QByteArray bytes = addressBytes.left(12);
    bytes.append(12 - bytes.size(), '\0');
    uchar buf[OutFrameCapacity] = {};
    return fromBuffer(buf, packFrameBytesValue(buf, t.address1, t.address2, t.iface, CmdIpConfig,
                                               reinterpret_cast<const uchar *>(bytes.constData()),
                                               12, networkMode));
}

QByteArray loadDefault(const FrameTarget &t)
{
    return value(t, CmdLoadDefault, 0);
}

QByteArray customName(const FrameTarget &t, const QString &name)
{
    const QByteArray text = utf16leBytes(name, MaxCustomNameChars);
    uchar buf[OutFrameCapacity] = {};
    return fromBuffer(buf, packFrameBytes(buf, t.address1, t.address2, t.iface, CmdCustomName,
                                          reinterpret_cast<const uchar *>(text.constData()),
                                          int(text.size())));
}

QByteArray outputFormat(const FrameTarget &t, int formatCode)
{
    return pair(t, CmdOutputFormat, 0, formatCode);
}

QByteArray umdText(const FrameTarget &t, int window, const QString &text)
{
    const QByteArray bytes = utf16leBytes(text, MaxUmdTextChars);
    uchar buf[OutFrameCapacity] = {};
    return fromBuffer(buf, packFrameUmdText(buf, t.address1, t.address2, t.iface, CmdUmdText,
                                            uchar(window),
                                            reinterpret_cast<const uchar *>(bytes.constData()),
                                            int(bytes.size())));
}

QByteArray readAll(const FrameTarget &t)
{
    return bare(t, CmdReadAll);
}

QByteArray layoutMode(const FrameTarget &t, int mode)
{
    return value(t, CmdLayoutMode, mode);
}

QByteArray windowSource(const FrameTarget &t, int input, int window)
{
    return pair(t, CmdWindowSource, input, window);
}

QByteArray umdSwitch(const FrameTarget &t, int window, int state)
{
    return pair(t, CmdUmdSwitch, window, state);
}

QByteArray audioMeterSwitch(const FrameTarget &t, int window, int state)
{
    return pair(t, CmdAudioMeterSwitch, window, state);
}

QByteArray audioSource(const FrameTarget &t, int source)
{
    return value(t, CmdAudioSource, source);
}

QByteArray umdTextColor(const FrameTarget &t, int selector, int color)
{
    return pair(t, CmdUmdTextColor, selector, color);
}

QByteArray umdBackgroundColor(const FrameTarget &t, int selector, int color)
{
    return pair(t, CmdUmdBackgroundColor, selector, color);
}

QByteArray formatStatusTextColor(const FrameTarget &t, int selector, int color)
{
    return pair(t, CmdFormatStatusTextColor, selector, color);
}

QByteArray formatStatusBackgroundColor(const FrameTarget &t, int selector, int color)
{
    return pair(t, CmdFormatStatusBackgroundColor, selector, color);
}

QByteArray borderColor(const FrameTarget &t, int state)
{
    return value(t, CmdBorderColor, state);
}

QByteArray lock(const FrameTarget &t, int state)
{
    return value(t, CmdLock, state);
}

QByteArray windowAudioChannel(const FrameTarget &t, int window, int channelPair)
{
    return pair(t, CmdWindowAudioChannel, window, channelPair);
}

QByteArray timeCodeTextColor(const FrameTarget &t, int selector, int color)
{
    return pair(t, CmdTimeCodeTextColor, selector, color);
}

QByteArray timeCodeBackgroundColor(const FrameTarget &t, int selector, int color)
{
    return pair(t, CmdTimeCodeBackgroundColor, selector, color);
}

QByteArray audioAlarmEnable(const FrameTarget &t, int state)
{
    return value(t, CmdAudioAlarmEnable, state);
}

QByteArray fontSize(const FrameTarget &t, int size)
{
    return value(t, CmdFontSize, size);
}

QByteArray saveCustom(const FrameTarget &t, int preset)
{
    return value(t, CmdSaveCustom, preset);
}

QByteArray loadCustom(const FrameTarget &t, int preset)
{
    return value(t, CmdLoadCustom, preset);
}

QByteArray oneToOne(const FrameTarget &t)
{
    return bare(t, CmdOneToOne);
}

QByteArray allAudioMeters(const FrameTarget &t, int state)
{
    return value(t, CmdAllAudioMeters, state);
}

QByteArray allUmd(const FrameTarget &t, int state)
{
    return value(t, CmdAllUmd, state);
}

QByteArray formatStatusEnable(const FrameTarget &t, int state)
{
    return value(t, CmdFormatStatusEnable, state);
}

QByteArray timeCodeEnable(const FrameTarget &t, int state)
{
    return value(t, CmdTimeCodeEnable, state);
}

QByteArray workMode(const FrameTarget &t, int mode)
{
    return value(t, CmdWorkMode, mode);
}

QByteArray discovery(uchar iface)
{
    uchar buf[OutFrameCapacity] = {};
    return fromBuffer(buf, packDiscoveryFrame(buf, iface));
}

} // namespace frames
} // namespace lv
