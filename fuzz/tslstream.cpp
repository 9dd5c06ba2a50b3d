// The TSL v5 stream reader (the gateway's TCP port). Input: records (tag,
// length, bytes), each one piece of the stream as it arrives.
//
// Properties: the pieces give the same packets and the same count of
// malformed pieces as the whole stream in one; every packet is at most 2048
// bytes, as long as its PBC says, and reads as v5 or malformed without harm.

#include "fuzz/fuzzcheck.h"
#include "tools/gateway/tsl.h"

#include <QList>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tsl::StreamReader pieces;
    QList<QByteArray> fromPieces;
    QByteArray whole;
    FuzzRecords records{data, size};
    FuzzRecords::Record r;
    while (records.next(r)) {
        const char *bytes = reinterpret_cast<const char *>(r.bytes);
        whole.append(bytes, r.count);
        pieces.feed(bytes, r.count, [&fromPieces](const QByteArray &p) { fromPieces << p; });
    }

    tsl::StreamReader once;
    QList<QByteArray> fromWhole;
    once.feed(whole.constData(), int(whole.size()),
              [&fromWhole](const QByteArray &p) { fromWhole << p; });

    FUZZ_CHECK(fromPieces == fromWhole);
    FUZZ_CHECK(pieces.takeMalformed() == once.takeMalformed());
    for (const QByteArray &p : fromWhole) {
        FUZZ_CHECK(p.size() >= 6 && p.size() <= tsl::MaxPacketSize);
        FUZZ_CHECK((uchar(p[0]) | (uchar(p[1]) << 8)) == p.size() - 2);
        const tsl::Packet packet = tsl::readV5(p, tsl::TallyField::Text);
        FUZZ_CHECK(packet.kind != tsl::Packet::Kind::V31);
    }
    return 0;
}
