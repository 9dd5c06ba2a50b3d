// The SW-P-08 frame reader (the gateway's --swp08 port). Input: records
// (tag, length, bytes), each one piece of a client's stream as it arrives.
//
// Properties: the pieces give the same events as the whole stream in one; a
// message has 1-255 data bytes, and framed again reads back as itself
// alone; a request the router answers names destinations and sources 0-15,
// a salvo 0-127 and names of 4, 8 or 12 characters; every reply built for
// it reads back whole, names replies at most 128 data bytes.

#include "fuzz/fuzzcheck.h"
#include "tools/gateway/swp08frames.h"

#include <QList>
#include <cstdint>

namespace
{

using Event = swp08::FrameReader::Event;

QList<Event> readAll(const QByteArray &bytes)
{
    swp08::FrameReader reader;
    QList<Event> events;
    reader.feed(bytes.constData(), int(bytes.size()), [&events](const Event &e) { events << e; });
    return events;
}

bool sameEvents(const QList<Event> &a, const QList<Event> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].data != b[i].data)
            return false;
    }
    return true;
}

// A reply reads back as one message carrying it.
bool readsBack(const QByteArray &data)
{
    const QList<Event> events = readAll(swp08::frame(data));
    return events.size() == 1 && events[0].kind == Event::Kind::Message && events[0].data == data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    swp08::FrameReader pieces;
    QList<Event> fromPieces;
    QByteArray whole;
    FuzzRecords records{data, size};
    FuzzRecords::Record r;
    while (records.next(r)) {
        const char *bytes = reinterpret_cast<const char *>(r.bytes);
        whole.append(bytes, r.count);
        pieces.feed(bytes, r.count, [&fromPieces](const Event &e) { fromPieces << e; });
    }
    const QList<Event> fromWhole = readAll(whole);
    FUZZ_CHECK(sameEvents(fromPieces, fromWhole));

    for (const Event &e : fromWhole) {
        if (e.kind != Event::Kind::Message) {
            FUZZ_CHECK(e.data.isEmpty());
            continue;
        }
        FUZZ_CHECK(e.data.size() >= 1 && e.data.size() <= swp08::MaxDataBytes);
        FUZZ_CHECK(readsBack(e.data));
        const swp08::Request q = swp08::readRequest(e.data);
        if (!q.known)
            continue;
        FUZZ_CHECK(q.destination >= 0 && q.destination < 16);
        FUZZ_CHECK(q.source >= 0 && q.source < 16);
        FUZZ_CHECK(q.salvo >= 0 && q.salvo < 128);
        FUZZ_CHECK(q.nameChars == 4 || q.nameChars == 8 || q.nameChars == 12);
        FUZZ_CHECK(readsBack(swp08::crosspoint(swp08::Tally, q.destination, q.source)));
        FUZZ_CHECK(
            readsBack(swp08::crosspoint(swp08::ConnectOnGoAck, q.destination, q.source, q.salvo)));
        QStringList names;
        for (int i = 0; i < 16; ++i)
            names << QString::fromUtf8(e.data.mid(i % e.data.size()));
        for (const QByteArray &reply : swp08::names(swp08::SourceNames, q.nameChars, 0, names)) {
            FUZZ_CHECK(reply.size() <= swp08::MaxNamesData);
            FUZZ_CHECK(readsBack(reply));
        }
    }
    return 0;
}
