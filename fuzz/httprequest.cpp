// The gateway's HTTP request reader, as a client's byte stream reaches it.
// Input: the first byte picks the size of the pieces the rest arrives in.
//
// Properties: the requests read and the final refusal are the same whether
// the stream arrives whole or in pieces; every request read has a path
// starting with '/', a body within the limit and at most the allowed header
// fields; a refusal is one of the statuses the reader gives; nothing is
// read that was not sent.

#include "tools/gateway/httprequest.h"
#include "fuzz/fuzzcheck.h"

#include <cstdint>

namespace
{
constexpr int MaxBody = 1024;

struct Outcome {
    QList<HttpRequest> requests;
    int refusal = 0;
};

Outcome readAll(const QByteArray &stream, int piece)
{
    Outcome out;
    HttpRequestReader reader(MaxBody);
    QByteArray buffer;
    for (int at = 0; at < stream.size() && out.refusal == 0; at += piece) {
        buffer += stream.mid(at, piece);
        for (;;) {
            const HttpRequestReader::Result r = reader.read(buffer);
            if (r == HttpRequestReader::Result::NeedMore)
                break;
            if (r == HttpRequestReader::Result::Failed) {
                out.refusal = reader.errorStatus();
                break;
            }
            out.requests.append(reader.request());
            reader.reset();
        }
    }
    return out;
}

bool same(const HttpRequest &a, const HttpRequest &b)
{
    return a.method == b.method && a.target == b.target && a.minorVersion == b.minorVersion &&
           a.headers == b.headers && a.body == b.body;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = 1 + data[0] % 64;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const Outcome whole = readAll(stream, int(stream.size()) + 1);
    const Outcome pieces = readAll(stream, piece);

    FUZZ_CHECK(whole.refusal == pieces.refusal);
    FUZZ_CHECK(whole.requests.size() == pieces.requests.size());
    for (int i = 0; i < whole.requests.size(); ++i)
        FUZZ_CHECK(same(whole.requests[i], pieces.requests[i]));

    static const int refusals[] = {0, 400, 411, 413, 414, 431, 505};
    bool known = false;
    for (const int r : refusals)
        known = known || r == whole.refusal;
    FUZZ_CHECK(known);
    qint64 read = 0;
    for (const HttpRequest &r : whole.requests) {
        FUZZ_CHECK(r.path.startsWith('/'));
        FUZZ_CHECK(r.target.startsWith(r.path));
        FUZZ_CHECK(r.body.size() <= MaxBody);
        FUZZ_CHECK(r.headers.size() <= HttpRequestReader::MaxHeaderFields);
        read += r.target.size() + r.body.size();
    }
    FUZZ_CHECK(read <= stream.size());
    return 0;
}
