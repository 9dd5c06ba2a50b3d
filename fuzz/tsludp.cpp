// TSL UMD datagrams as the gateway's UDP port receives them. Input: one
// datagram, read with each of the three v5 tally fields.
//
// Properties: a malformed datagram carries no message; a v5 one reads the
// same through readV5; no message holds more text than the datagram has
// bytes; every label made from a text has at most 8 UTF-16 code units, no
// control character and no lone surrogate, and ends in a space only where
// the cut at 8 units fell (trailing spaces go before the cut).

#include "fuzz/fuzzcheck.h"
#include "tools/gateway/tsl.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), int(size));
    for (const tsl::TallyField field :
         {tsl::TallyField::Right, tsl::TallyField::Text, tsl::TallyField::Left}) {
        const tsl::Packet p = tsl::readDatagram(datagram, field);
        if (p.kind == tsl::Packet::Kind::Malformed) {
            FUZZ_CHECK(p.messages.isEmpty());
            continue;
        }
        FUZZ_CHECK(size <= size_t(tsl::MaxPacketSize));
        if (p.kind == tsl::Packet::Kind::V5) {
            const tsl::Packet again = tsl::readV5(datagram, field);
            FUZZ_CHECK(again.kind == p.kind && again.messages == p.messages);
        }
        for (const tsl::DisplayMessage &m : p.messages) {
            FUZZ_CHECK(size_t(m.text.size()) <= size);
            const QString label = tsl::umdLabel(m.text, 8);
            FUZZ_CHECK(label.size() <= 8);
            FUZZ_CHECK(!label.endsWith(QLatin1Char(' ')) || label.size() >= 7);
            for (int i = 0; i < label.size(); ++i) {
                const QChar c = label.at(i);
                FUZZ_CHECK(c.unicode() >= 0x20 && !(c.unicode() >= 0x7F && c.unicode() <= 0x9F));
                if (c.isHighSurrogate())
                    FUZZ_CHECK(i + 1 < label.size() && label.at(++i).isLowSurrogate());
                else
                    FUZZ_CHECK(!c.isLowSurrogate());
            }
        }
    }
    return 0;
}
