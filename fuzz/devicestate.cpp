// The simulator's command application. Input: records (code, length, body);
// each becomes one frame to the device (code 0xFF: to the discovery address),
// interface byte from the code's lowest bit. An input that is itself a whole
// frame is applied first, as it is.
//
// Properties: an ignored frame changes nothing; the state always stays within
// what the device can hold (a layout code of the table, inputs 1-16, name and
// texts within their fields), its read-all reply is whole and decodes to the
// same state, and its discovery answer is taken by the panel's answer store.

#include "device/devicemodel.h"
#include "fuzz/fuzzcheck.h"
#include "link/fourscren.h"
#include "link/frame.h"
#include "protocol/tables.h"

#include <cstdint>

namespace
{
void apply(DeviceModel &device, const QByteArray &frame)
{
    const StatusPayload before = device.status();
    const int fontSize = device.fontSize();
    const QByteArray ip = device.ipSettings();

    const DeviceModel::Outcome outcome = device.apply(frame);
    FUZZ_CHECK(!outcome.what.isEmpty());
    if (!outcome.accepted) {
        FUZZ_CHECK(device.status() == before);
        FUZZ_CHECK(device.fontSize() == fontSize && device.ipSettings() == ip);
    }
    FUZZ_CHECK(device.ipSettings().size() == 12);

    const StatusPayload &s = device.status();
    FUZZ_CHECK(lv::isLayoutModeCode(s.layoutModeCode));
    FUZZ_CHECK(lv::outputFormatIndex(s.outputFormatCode) >= 0);
    FUZZ_CHECK(s.audioSource <= 16);
    FUZZ_CHECK(s.deviceName.size() <= lv::MaxCustomNameChars);
    for (int n = 0; n < 16; ++n) {
        const WindowStatus &w = s.windows[size_t(n)];
        FUZZ_CHECK(w.source >= 1 && w.source <= 16);
        FUZZ_CHECK(s.switcherSource[size_t(n)] >= 1 && s.switcherSource[size_t(n)] <= 16);
        FUZZ_CHECK(w.umdText.size() <= StatusPayload::UmdTextLimit / 2);
        FUZZ_CHECK(w.channelPair <= 7);
        for (quint8 color :
             {w.umdTextColor, w.umdBackgroundColor, w.formatTextColor, w.formatBackgroundColor,
              w.timeCodeTextColor, w.timeCodeBackgroundColor})
            FUZZ_CHECK(color <= 15);
    }

    const QByteArray reply = device.statusFrame(1);
    FUZZ_CHECK(lv::isValidFrame(reply));
    const std::optional<StatusPayload> decoded = StatusPayload::fromFrame(reply);
    FUZZ_CHECK(decoded && *decoded == s);

    if (outcome.reply == DeviceModel::Reply::Discovery) {
        const QByteArray answer = device.discoveryAnswer(1);
        FUZZ_CHECK(lv::isValidFrame(answer));
        FourScren store;
        store.storeDevice(answer, QHostAddress(QHostAddress::LocalHost));
        FUZZ_CHECK(store.deviceCount() == 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DeviceModel device;
    const QByteArray whole(reinterpret_cast<const char *>(data), int(size));
    if (lv::isValidFrame(whole))
        apply(device, whole);

    FuzzRecords records{data, size};
    FuzzRecords::Record r;
    while (records.next(r)) {
        const bool discovery = r.tag == lv::DiscoveryCode;
        const QByteArray frame =
            lv::makeFrame(discovery ? lv::DiscoveryAddress1 : lv::DeviceAddress1,
                          discovery ? lv::DiscoveryAddress2 : lv::DeviceAddress2, r.tag & 1, r.tag,
                          QByteArray(reinterpret_cast<const char *>(r.bytes), r.count));
        apply(device, frame);
    }
    return 0;
}
