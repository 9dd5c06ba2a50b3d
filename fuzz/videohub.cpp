// The Videohub block reader (the gateway's --videohub port). Input: records
// (tag, length, bytes), each one piece of a client's stream as it arrives.
//
// Properties: the pieces give the same blocks as the whole stream in one;
// a block holds at most MaxBlockLines lines of at most MaxLineBytes bytes,
// each read as at most that many UTF-16 units (none when it was too large); a request names ports 0-15 only, inputs
// 0-15 and locks O, U or F, and an invalid one names none; a request's
// block written out again reads as the same request.

#include "fuzz/fuzzcheck.h"
#include "tools/gateway/videohubblocks.h"

#include <QList>
#include <cstdint>

namespace
{

bool sameBlocks(const QList<videohub::Block> &a, const QList<videohub::Block> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].header != b[i].header || a[i].lines != b[i].lines ||
            a[i].tooLarge != b[i].tooLarge)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace videohub;
    BlockReader pieces;
    QList<Block> fromPieces;
    QByteArray whole;
    FuzzRecords records{data, size};
    FuzzRecords::Record r;
    while (records.next(r)) {
        const char *bytes = reinterpret_cast<const char *>(r.bytes);
        whole.append(bytes, r.count);
        pieces.feed(bytes, r.count, [&fromPieces](const Block &b) { fromPieces << b; });
    }
    BlockReader once;
    QList<Block> fromWhole;
    once.feed(whole.constData(), int(whole.size()),
              [&fromWhole](const Block &b) { fromWhole << b; });
    FUZZ_CHECK(sameBlocks(fromPieces, fromWhole));

    for (const Block &b : fromWhole) {
        FUZZ_CHECK(b.lines.size() <= MaxBlockLines);
        FUZZ_CHECK(!b.tooLarge || b.lines.isEmpty());
        // Each byte read gives at most one UTF-16 unit (bytes that are not
        // UTF-8 become U+FFFD, longer written out again).
        FUZZ_CHECK(b.header.size() <= MaxLineBytes);
        for (const QString &line : b.lines) {
            FUZZ_CHECK(line.size() <= MaxLineBytes);
            FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
        }
        const Request request = readRequest(b);
        if (request.kind == Request::Kind::Invalid)
            FUZZ_CHECK(request.entries.isEmpty());
        for (const Request::Entry &e : request.entries) {
            FUZZ_CHECK(e.port >= 0 && e.port < Ports);
            FUZZ_CHECK(e.input >= 0 && e.input < Ports);
            if (request.kind == Request::Kind::Locks)
                FUZZ_CHECK(e.lock == 'O' || e.lock == 'U' || e.lock == 'F');
        }
        if (request.kind != Request::Kind::Routes)
            continue;
        QStringList lines;
        for (const Request::Entry &e : request.entries)
            lines << QStringLiteral("%1 %2").arg(e.port).arg(e.input);
        const QByteArray again = block(RoutingHeader, lines);
        BlockReader reader;
        QList<Block> reread;
        reader.feed(again.constData(), int(again.size()),
                    [&reread](const Block &x) { reread << x; });
        FUZZ_CHECK(reread.size() == 1);
        const Request same = readRequest(reread.first());
        FUZZ_CHECK(same.kind == Request::Kind::Routes &&
                   same.entries.size() == request.entries.size());
        for (int i = 0; i < same.entries.size(); ++i)
            FUZZ_CHECK(same.entries[i].port == request.entries[i].port &&
                       same.entries[i].input == request.entries[i].input);
    }
    return 0;
}
