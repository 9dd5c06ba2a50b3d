#pragma once
// The device's whole state as carried by the read-all reply (code 0x32).
//
// The payload is the frame body without its first byte: frame bytes 18 to
// length - 4. Payload offsets:
//     0  layout mode code
//     1  output format (bits 0-3)
//     2  audio source (bits 0-4), all audio meters on (bit 7)
//     3  control flags (see ControlFlag)
//     4  window source, 16 bytes
//    20  switcher source, 16 bytes
//    36  UMD attributes, 2 bytes per window
//    68  window attributes, 8 bytes per window
//   196  UMD texts, 35 bytes per window (length byte, 34 text bytes)
//   756  device name length, then the name (UTF-16LE, at most 64 bytes used)

#include "link/frame.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// Reads a UTF-16LE text of `count` bytes: an odd last byte is padded with a
// zero high byte; reading stops at the first zero code unit.
QString readStatusText(const uchar *bytes, int count);

struct WindowStatus {
    quint8 source = 0;             // SDI input shown, 1 … 16
    bool umd = false;              // UMD label on
    quint8 umdTextColor = 0;       // 0 … 15
    quint8 umdBackgroundColor = 0; // 0 … 31
    bool audioMeter = false;
    quint8 channelPair = 0; // 0 … 15
    quint8 formatTextColor = 0;
    quint8 formatBackgroundColor = 0;
    quint8 timeCodeTextColor = 0;
    quint8 timeCodeBackgroundColor = 0;
    QString umdText;

    bool operator==(const WindowStatus &o) const;
    bool operator!=(const WindowStatus &o) const { return !(*this == o); }
};

struct StatusPayload {
    // Payload offsets and sizes.
    static constexpr int FrameOffset = 18; // payload offset 0 in the frame
    static constexpr int LayoutModeOffset = 0;
    static constexpr int OutputFormatOffset = 1;
    static constexpr int AudioOffset = 2;
    static constexpr int ControlFlagsOffset = 3;
    static constexpr int WindowSourceOffset = 4;
    static constexpr int SwitcherSourceOffset = 20;
    static constexpr int UmdAttrOffset = 36;
    static constexpr int UmdAttrSize = 2;
    static constexpr int WindowAttrOffset = 68;
    static constexpr int WindowAttrSize = 8;
    static constexpr int UmdTextOffset = 196;
    static constexpr int UmdTextSlotSize = 35;
    static constexpr int UmdTextLimit = 34;
    static constexpr int NameLengthOffset = 756;
    static constexpr int NameOffset = 757;
    static constexpr int NameLimit = 64;
    static constexpr int MinFrameSize = lv::StatusReportMinSize; // a reply with an empty name

    enum ControlFlag : quint8 {
        AllUmdFlag = 0x01,
        FormatStatusFlag = 0x02,
        TimeCodeFlag = 0x04,
        AudioAlarmFlag = 0x08,
        BorderFlag = 0x10,
        LockedFlag = 0x20,
        DhcpFlag = 0x40,
        SwitcherModeFlag = 0x80,
    };

    quint8 layoutModeCode = 0;
    quint8 outputFormatCode = 0; // device code (bits 0-3)
    quint8 audioSource = 0;      // 0 = none, 1 … 16 = window
    bool allAudioMeters = false;
    bool allUmd = false;
    bool formatStatus = false;
    bool timeCode = false;
    bool audioAlarm = false;
    bool border = false;
    bool locked = false;
    bool dhcp = false;
    bool switcherMode = false;
    std::array<quint8, 16> switcherSource{}; // output N-1 -> input 1 … 16
    std::array<WindowStatus, 16> windows{};
    QString deviceName;

    // The payload bytes of the frame read (empty for a payload built in code).
    QByteArray raw;

    // Reads a read-all reply frame, whole. A frame shorter than 778 bytes is
    // not a status report: nullopt. Texts longer than their field are clamped
    // to the field and to the end of the frame.
    static std::optional<StatusPayload> fromFrame(const QByteArray &frame);

    // The payload bytes for this state (757 + name bytes). Texts longer than
    // their field are cut to it.
    QByteArray toPayload() const;
    // A whole read-all reply frame carrying this state, as the device sends it.
    QByteArray toFrame(uchar iface) const;

    bool operator==(const StatusPayload &o) const; // compares the decoded fields
    bool operator!=(const StatusPayload &o) const { return !(*this == o); }
};

// UTF-16LE bytes of `text`, at most `maxChars` code units, up to the first
// zero code unit.
QByteArray utf16leBytes(const QString &text, int maxChars);
