#include "support/statusreplies.h"

#include "protocol/tables.h"

StatusPayload sequenceReply(StatusPayload s, int k)
{
    s.layoutModeCode = lv::layoutModeCodes[size_t(k % 36)];
    s.outputFormatCode = lv::outputFormats[size_t(k % 9)].code;
    s.audioSource = quint8(k % 17);
    s.allAudioMeters = k % 2;
    s.allUmd = k % 2;
    s.formatStatus = k % 2;
    s.timeCode = k % 2;
    s.audioAlarm = k % 2;
    s.border = k % 2;
    s.dhcp = k % 2;
    for (int i = 0; i < int(s.windows.size()); ++i) {
        WindowStatus &w = s.windows[size_t(i)];
        w.source = quint8((i + k) % 16 + 1);
        w.umd = (i + k) % 2;
        w.umdTextColor = quint8((i + k) % 16);
        w.umdBackgroundColor = quint8((i + k + 1) % 16);
        w.audioMeter = (i + k) % 2;
        w.channelPair = quint8((i + k) % 8);
        w.formatTextColor = quint8((i + k + 2) % 16);
        w.formatBackgroundColor = quint8((i + k + 3) % 16);
        w.timeCodeTextColor = quint8((i + k + 4) % 16);
        w.timeCodeBackgroundColor = quint8((i + k + 5) % 16);
        w.umdText = QStringLiteral("R%1 W%2").arg(k).arg(i + 1);
        s.switcherSource[size_t(i)] = quint8((i + 2 * k) % 16 + 1);
    }
    s.deviceName = QStringLiteral("REPLY %1").arg(k);
    return s;
}
