/*
 * Interprets command frames against an in-memory copy of the device's state. apply() checks the
 * frame and its address, then hands ordinary commands to command(), which checks the body against
 * the protocol tables before it writes anything. Plain switches and colours go through tables of
 * member pointers, the rest through one switch statement. Nothing is sent from here: the Outcome
 * names the reply that is due, which statusFrame() or discoveryAnswer() can build. Factory reset
 * and preset loading replace m_status whole, while font size and addresses live beside it and
 * stay.
 */
#include "device/devicemodel.h"

#include "link/frame.h"
#include "protocol/colorkinds.h"
#include "protocol/commandtable.h"
#include "protocol/tables.h"

using namespace lv;

namespace
{

// Commands that set one switch of the whole device (value 1 = on, 0 = off).
struct FlagCommand {
    quint8 code;
    // Pointer to member, so one handler in command() serves every row; a further plain switch
    // needs only a new row here.
    bool StatusPayload::*flag;
    const char *name;
};
const FlagCommand flagCommands[] = {
    {CmdAudioAlarmEnable, &StatusPayload::audioAlarm, "alarm"},
    {CmdBorderColor, &StatusPayload::border, "border"},
    {CmdFormatStatusEnable, &StatusPayload::formatStatus, "format-status"},
    {CmdTimeCodeEnable, &StatusPayload::timeCode, "timecode"},
    {CmdLock, &StatusPayload::locked, "lock"},
};

// Master switches: they set the master flag and every window's own switch.
struct MasterCommand {
    quint8 code;
    bool StatusPayload::*master;
    bool WindowStatus::*window;
    const char *name;
};
const MasterCommand masterCommands[] = {
    {CmdAllUmd, &StatusPayload::allUmd, &WindowStatus::umd, "umd-all"},
    {CmdAllAudioMeters, &StatusPayload::allAudioMeters, &WindowStatus::audioMeter, "meter-all"},
};

// Per-window switches: window 1-16, then state.
struct WindowSwitchCommand {
    quint8 code;
    bool WindowStatus::*window;
    const char *name;
};
const WindowSwitchCommand windowSwitchCommands[] = {
    {CmdUmdSwitch, &WindowStatus::umd, "umd"},
    {CmdAudioMeterSwitch, &WindowStatus::audioMeter, "meter"},
};

// Colour commands: window (0 = all), then a colour index 0-15.
template <typename T, size_t N> const T *find(const T (&table)[N], quint8 code)
{
    // A null result means the code belongs to another table, and command() then tries the next
    // one.
    for (const T &entry : table) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString windowText(int window)
{
    return window == 0 ? QStringLiteral("all windows") : QStringLiteral("window %1").arg(window);
}

QString dotted(const uchar *b)
{
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

DeviceModel::Outcome done(const QString &what)
{
    return {DeviceModel::Reply::None, true, what};
}
DeviceModel::Outcome ignored(const QString &why)
{
    return {DeviceModel::Reply::None, false, QStringLiteral("ignored: ") + why};
}

} // namespace

// m_factoryName must be set before factoryState() runs, because that copies it into the status as
// the device name.
DeviceModel::DeviceModel(const QString &name) : m_factoryName(name)
{
    m_status = factoryState();
    // Same layout as the first 12 body bytes of CmdIpConfig: address, mask, gateway, four bytes
    // each.
    const uchar ip[12] = {192, 168, 1, 100, 255, 255, 255, 0, 192, 168, 1, 1};
    m_ipSettings = QByteArray(reinterpret_cast<const char *>(ip), 12);
}

// Builds a fresh payload and touches no member, so callers decide what to replace. Presets, font
// size and addresses are not part of it.
StatusPayload DeviceModel::factoryState() const
{
    constexpr quint8 white = 7;
    constexpr quint8 black = 0;
    StatusPayload s;
    s.layoutModeCode = 160;
    s.outputFormatCode = outputFormats[0].code; // 1080p60
    s.audioSource = 0;
    s.allAudioMeters = true;
    s.allUmd = true;
    s.formatStatus = true;
    s.timeCode = true;
    s.audioAlarm = true;
    s.border = false;
    s.locked = false;
    s.dhcp = false;
    s.switcherMode = false;
    for (int n = 0; n < 16; ++n) {
        // Sources are numbered from 1 and the arrays from 0, so index 0 gets input 1 and index 15
        // gets input 16.
        s.switcherSource[size_t(n)] = quint8(n + 1);
        WindowStatus &w = s.windows[size_t(n)];
        w.source = quint8(n + 1);
        w.umd = true;
        w.umdText = QStringLiteral("SDI %1").arg(n + 1);
        w.umdTextColor = white;
        w.umdBackgroundColor = black;
        w.audioMeter = true;
        w.channelPair = 0;
        w.formatTextColor = white;
        w.formatBackgroundColor = black;
        w.timeCodeTextColor = white;
        w.timeCodeBackgroundColor = black;
    }
    s.deviceName = m_factoryName;
    return s;
}

// The copy carries the presets too, so a frame that loads one is predicted from what was saved
// here. The Outcome is dropped: after an ignored frame the result simply equals this model.
DeviceModel DeviceModel::after(const QByteArray &frame) const
{
    DeviceModel next = *this;
    next.apply(frame);
    return next;
}

bool DeviceModel::reportsEffectOf(int code)
{
    switch (code) {
    case CmdIpConfig:
    case CmdFontSize:
    case CmdSaveCustom:
    case CmdLoadCustom:
    case CmdLoadDefault:
    case CmdReadAll:
        return false;
    default:
        // Codes without a row in the command table are refused by command(), so they have no
        // effect to report.
        return commandSpec(code) != nullptr;
    }
}

bool DeviceModel::umdShown(const StatusPayload &status, int window)
{
    // Takes a real window number, 1-16. The 0 that means all windows in a command has no array
    // slot.
    return status.allUmd && status.windows[size_t(window - 1)].umd;
}

bool DeviceModel::meterShown(const StatusPayload &status, int window)
{
    return status.allAudioMeters && status.windows[size_t(window - 1)].audioMeter;
}

QByteArray DeviceModel::discoveryAnswer(uchar iface) const
{
    // Body: one byte, the name (one byte per character), '-', then free text
    // holding one more '-'. A '-' inside the name would end it early.
    QByteArray name = m_status.deviceName.toLatin1().left(22);
    // Replaced one for one after the cut, so the name stays within 22 bytes and the body within 1
    // + 22 + 11 = 34 before any padding.
    name.replace('-', ' ');
    QByteArray body = QByteArray(1, '\0') + name + "-LV4420-SIM";
    // A frame length of 45 would put a '-' (0x2D) into the length field, which
    // a reader splitting the whole frame at '-' takes for the end of the name.
    if (FrameOverhead + body.size() == '-')
        body.append(' ');
    return makeFrame(DeviceAddress1, DeviceAddress2, iface, DiscoveryCode, body);
}

DeviceModel::Outcome DeviceModel::apply(const QByteArray &frame)
{
    // Must come first: the address, code and body below are read at fixed offsets without further
    // size checks.
    if (!isValidFrame(frame))
        return ignored(QStringLiteral("not a whole frame"));
    const auto *b = reinterpret_cast<const uchar *>(frame.constData());
    const quint8 code = b[CodeOffset];
    const int length = int(frame.size()) - FrameOverhead;
    // The discovery address accepts just the discovery code with an empty body. Other codes sent
    // there are refused here and never reach command().
    if (b[4] == DiscoveryAddress1 && b[5] == DiscoveryAddress2) {
        if (code == DiscoveryCode && length == 0)
            return {Reply::Discovery, true, QStringLiteral("discovery: answered")};
        return ignored(
            QStringLiteral("discovery address with code 0x%1").arg(code, 2, 16, QLatin1Char('0')));
    }
    if (b[4] != DeviceAddress1 || b[5] != DeviceAddress2)
        return ignored(QStringLiteral("addressed to %1 %2, not to this device")
                           .arg(b[4], 2, 16, QLatin1Char('0'))
                           .arg(b[5], 2, 16, QLatin1Char('0')));
    return command(code, b + BodyOffset, length);
}

// Checks run from general to specific: known code, body length, value ranges, then any test of the
// single command. State is written only after these pass, so a refused frame changes nothing.
DeviceModel::Outcome DeviceModel::command(quint8 code, const uchar *body, int length)
{
    const CommandSpec *shape = commandSpec(code);
    if (!shape)
        return ignored(QStringLiteral("unknown command 0x%1").arg(code, 2, 16, QLatin1Char('0')));
    // A negative bodyLength in the table skips this test; the text commands below check their
    // variable lengths themselves.
    if (shape->bodyLength >= 0 && length != shape->bodyLength)
        return ignored(QStringLiteral("command 0x%1 with %2 body bytes, expected %3")
                           .arg(code, 2, 16, QLatin1Char('0'))
                           .arg(length)
                           .arg(shape->bodyLength));

    // Every ranged value is checked here, from the table the controller checks
    // its arguments with.
    if (const CommandRanges *ranges = commandRanges(code)) {
        // Guards the reads in the loop: with offset 1 and count 2 the last byte read is body[2],
        // so at least 3 bytes are needed.
        if (length < ranges->offset + ranges->count)
            return ignored(QStringLiteral("%1 with %2 body bytes")
                               .arg(QLatin1String(ranges->name))
                               .arg(length));
        for (int i = 0; i < ranges->count; ++i) {
            const int value = body[ranges->offset + i];
            const ValueRange range = ranges->values[i];
            if (!range.contains(value))
                return ignored(
                    QStringLiteral("%1 %2 %3 (allowed %4-%5)")
                        .arg(QLatin1String(ranges->name), QLatin1String(ranges->valueNames[i]))
                        .arg(value)
                        .arg(range.lo)
                        .arg(range.hi));
        }
    }

    // A missing byte reads as 0, so commands with an empty body can share this code.
    const int v0 = length > 0 ? body[0] : 0;
    const int v1 = length > 1 ? body[1] : 0;
    // Window 0 changes all 16 windows, window 3 only index 2. A number above 16 would match none.
    auto forWindows = [this](int window, const auto &change) {
        for (int n = 0; n < 16; ++n) {
            if (window == 0 || window == n + 1)
                change(m_status.windows[size_t(n)]);
        }
    };

    if (const FlagCommand *c = find(flagCommands, code)) {
        m_status.*(c->flag) = v0 == 1;
        return done(QStringLiteral("%1 %2").arg(QLatin1String(c->name), onOff(v0)));
    }
    if (const MasterCommand *c = find(masterCommands, code)) {
        m_status.*(c->master) = v0 == 1;
        // The windows' own switches are overwritten, not just gated: a window switched off on its
        // own comes back on with the next master "on". Switching a single window on later does not
        // touch the master flag, so it can stay hidden.
        forWindows(0, [&](WindowStatus &w) { w.*(c->window) = v0 == 1; });
        return done(QStringLiteral("%1 %2").arg(QLatin1String(c->name), onOff(v0)));
    }
    if (const WindowSwitchCommand *c = find(windowSwitchCommands, code)) {
        forWindows(v0, [&](WindowStatus &w) { w.*(c->window) = v1 == 1; });
        return done(
            QStringLiteral("%1 %2 %3").arg(QLatin1String(c->name), windowText(v0), onOff(v1)));
    }
    // Colour commands: window (0 = all), then a colour index 0-15.
    if (const ColorKind *c = colorKindOf(code)) {
        // v1 also indexes colorNames below, so the range table has to keep it within 0-15.
        forWindows(v0, [&](WindowStatus &w) { w.*(c->field) = quint8(v1); });
        return done(QStringLiteral("%1 colour %2 %3")
                        .arg(QLatin1String(c->name), windowText(v0),
                             QLatin1String(colorNames[size_t(v1)])));
    }

    switch (code) {
    case CmdReadAll:
        return {Reply::Status, true, QStringLiteral("read-all: answered")};
    case CmdLayoutMode:
        // Tested before the assignment, so a refused code leaves the current layout in place.
        if (!isLayoutModeCode(v0))
            return ignored(QStringLiteral("layout %1 is no layout mode").arg(v0));
        m_status.layoutModeCode = quint8(v0);
        return done(QStringLiteral("layout %1").arg(v0));
    case CmdWindowSource: {
        // The same command routes windows in multi-viewer mode and outputs in
        // switcher mode.
        if (m_status.switcherMode) {
            // The body holds the input first and the destination second, unlike the window
            // switches. Bytes 3, 5 put input 3 on output 5, at index 4.
            m_status.switcherSource[size_t(v1 - 1)] = quint8(v0);
            return done(QStringLiteral("switch input %1 to output %2").arg(v0).arg(v1));
        }
        m_status.windows[size_t(v1 - 1)].source = quint8(v0);
        return done(QStringLiteral("route input %1 to window %2").arg(v0).arg(v1));
    }
    case CmdOneToOne:
        // Resets the outputs' routing in either work mode; the multi-viewer's window sources are
        // not touched.
        for (int n = 0; n < 16; ++n)
            m_status.switcherSource[size_t(n)] = quint8(n + 1);
        return done(QStringLiteral("one-to-one"));
    case CmdWorkMode:
        // Only the mode changes. Both routing tables are kept, so going back to a mode finds its
        // earlier routes.
        m_status.switcherMode = v0 == 1;
        return done(v0 ? QStringLiteral("work-mode switcher")
                       : QStringLiteral("work-mode multiviewer"));
    case CmdUmdText: {
        // Window, seven fixed bytes, then at most 8 UTF-16LE characters.
        const int textBytes = length - 8;
        if (textBytes < 0 || textBytes % 2 != 0 || textBytes > 2 * MaxUmdTextChars)
            return ignored(QStringLiteral("UMD text body of %1 bytes").arg(length));
        const QString text = readStatusText(body + 8, textBytes);
        forWindows(v0, [&](WindowStatus &w) { w.umdText = text; });
        return done(QStringLiteral("umd-text %1 \"%2\"").arg(windowText(v0), text));
    }
    case CmdWindowAudioChannel:
        // Window 0 does not mean all windows here: the number is used directly as an index and
        // must be 1-16.
        m_status.windows[size_t(v0 - 1)].channelPair = quint8(v1);
        return done(QStringLiteral("channel window %1 pair %2").arg(v0).arg(v1));
    case CmdAudioSource:
        m_status.audioSource = quint8(v0);
        return done(QStringLiteral("audio-source %1").arg(v0));
    case CmdOutputFormat: {
        // The format code is the second body byte. The lookup both validates it and finds the name
        // for the message.
        const int index = outputFormatIndex(v1);
        if (index < 0)
            return ignored(QStringLiteral("output format code %1").arg(v1));
        m_status.outputFormatCode = quint8(v1);
        return done(QStringLiteral("output-format %1")
                        .arg(QLatin1String(outputFormats[size_t(index)].name)));
    }
    case CmdFontSize:
        // Kept outside m_status, so presets do not save it and load-default does not reset it.
        m_fontSize = v0;
        return done(QStringLiteral("font size %1").arg(v0));
    case CmdCustomName: {
        // Two bytes per character, so an odd length is refused; an empty body passes. The factory
        // name is separate and returns with load-default.
        if (length % 2 != 0 || length > 2 * MaxCustomNameChars)
            return ignored(QStringLiteral("name of %1 bytes").arg(length));
        m_status.deviceName = readStatusText(body, length);
        return done(QStringLiteral("name \"%1\"").arg(m_status.deviceName));
    }
    case CmdIpConfig: {
        // The mode byte follows the three addresses, so the body needs at least 13 bytes.
        const int mode = body[12];
        m_status.dhcp = mode == 1;
        // Returning here keeps the last static addresses in m_ipSettings; the ones sent along with
        // a DHCP request are not stored.
        if (mode == 1)
            return done(QStringLiteral("ip dhcp"));
        m_ipSettings = QByteArray(reinterpret_cast<const char *>(body), 12);
        return done(QStringLiteral("ip static %1 %2 %3")
                        .arg(dotted(body), dotted(body + 4), dotted(body + 8)));
    }
    case CmdSaveCustom:
        // Saves the whole status, including device name, lock, work mode and DHCP flag, over any
        // earlier save in that slot.
        m_presets[size_t(v0 - 1)] = m_status;
        return done(QStringLiteral("save-preset %1").arg(v0));
    case CmdLoadCustom: {
        const auto &preset = m_presets[size_t(v0 - 1)];
        // A slot never saved loads the factory state. The reference stays valid for the message
        // below because only m_status is assigned.
        m_status = preset ? *preset : factoryState();
        return done(QStringLiteral("load-preset %1%2")
                        .arg(v0)
                        .arg(preset ? QString() : QStringLiteral(" (never saved: factory state)")));
    }
    case CmdLoadDefault:
        m_status = factoryState();
        return done(QStringLiteral("load-default"));
    default:
        break;
    }
    // Reached by a code that has a table row but no handler above; the state is unchanged.
    return ignored(QStringLiteral("command 0x%1").arg(code, 2, 16, QLatin1Char('0')));
}
