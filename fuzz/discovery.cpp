// The discovery answer store. Input: records (tag, length, bytes); each goes
// through the discovery frame reader (tag bit 0 clear) or straight to
// storeDevice (set), from one of a few sender addresses (tag bits 1-2) and
// ports (bits 3-4), so that the readers kept per sender are exercised too.
//
// Properties: no more rows than MaxDevices, each with a name of at most
// NameSize bytes, no device twice, and one sigend_datapack per row added.

#include "fuzz/fuzzcheck.h"
#include "link/fourscren.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzQuiet();
    static const QHostAddress senders[] = {
        QHostAddress(),
        QHostAddress(QHostAddress::LocalHost),
        QHostAddress(QStringLiteral("10.0.0.7")),
        QHostAddress(QHostAddress::LocalHostIPv6),
    };
    static const quint16 ports[] = {0, 7000, 7001, 50000};

    FourScren link;
    int added = 0;
    QObject::connect(&link, &FourScren::sigend_datapack, [&added] { ++added; });

    FuzzRecords records{data, size};
    FuzzRecords::Record r;
    while (records.next(r)) {
        const QHostAddress &sender = senders[(r.tag >> 1) & 3];
        const quint16 port = ports[(r.tag >> 3) & 3];
        if (r.tag & 1)
            link.storeDevice(QByteArray(reinterpret_cast<const char *>(r.bytes), r.count), sender);
        else
            link.collectFrames(reinterpret_cast<const char *>(r.bytes), r.count, sender, port);
    }

    FUZZ_CHECK(link.deviceCount() >= 0 && link.deviceCount() <= FourScren::MaxDevices);
    FUZZ_CHECK(added == link.deviceCount());
    for (int row = 0; row < link.deviceCount(); ++row) {
        const DeviceEntry &entry = link.device(row);
        FUZZ_CHECK(entry.nameLast >= -1 && entry.nameLast < FourScren::NameSize);
        FUZZ_CHECK(entry.nameBytes().size() == entry.nameLast + 1);
        for (int other = 0; other < row; ++other)
            FUZZ_CHECK(!link.device(other).sameDevice(entry));
    }
    return 0;
}
