#include "link/deviceentry.h"

#include "link/frame.h"

#include <algorithm>
#include <cstring>

namespace
{
// Offset of the first name byte in a discovery answer.
constexpr int NameOffset = 18;
} // namespace

bool DeviceEntry::sameDevice(const DeviceEntry &other) const
{
    return ip == other.ip && address1 == other.address1 && address2 == other.address2 &&
           nameLast == other.nameLast && std::memcmp(name, other.name, sizeof name) == 0;
}

std::optional<DeviceEntry> readDiscoveryAnswer(const QByteArray &frame, const QHostAddress &sender)
{
    const int length = int(frame.size());
    // A status report is never an answer, whatever '-' its texts hold: on the
    // serial line this reader sees the reports too.
    if (length < lv::MinFrameSize || length >= lv::StatusReportMinSize)
        return std::nullopt;
    const auto *b = reinterpret_cast<const uchar *>(frame.constData());
    if (b[4] != lv::DeviceAddress1 || b[5] != lv::DeviceAddress2)
        return std::nullopt;

    // The answer's text runs from byte 18 to the end of the body: the name, a
    // '-', free text holding one more '-'. Header, length and checksum bytes
    // are never part of it.
    const int textEnd = length - 3; // one past the last body byte
    int firstDash = -1;
    int dashes = 0;
    for (int k = NameOffset; k < textEnd; ++k) {
        if (b[k] == '-') {
            if (firstDash < 0)
                firstDash = k;
            ++dashes;
        }
    }
    if (dashes < 2)
        return std::nullopt;

    DeviceEntry entry;
    bool ok = false;
    const quint32 ip = sender.isNull() ? 0 : sender.toIPv4Address(&ok);
    entry.ip = ok ? ip : 0;
    entry.address1 = b[4];
    entry.address2 = b[5];
    const int nameLength = std::min(firstDash - NameOffset, DeviceEntry::NameSize);
    std::memcpy(entry.name, b + NameOffset, size_t(nameLength));
    entry.nameLast = nameLength - 1;

    return entry;
}
