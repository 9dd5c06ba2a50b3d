// The frame reader fed arbitrary bytes in arbitrary pieces. Input: one byte
// that seeds the cut points, then the byte stream.
//
// Properties: every delivered frame passes the frame check; the stream fed in
// one piece, in pseudo-random pieces (empty ones included) and byte by byte
// delivers the same frames; fewer than MaxFrameSize bytes are ever kept.

#include "link/framereader.h"
#include "fuzz/fuzzcheck.h"
#include "link/frame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
using Frames = std::vector<QByteArray>;

FrameReader::Deliver into(Frames &frames)
{
    return [&frames](const QByteArray &frame) { frames.push_back(frame); };
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    quint32 seed = data[0];
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const int count = int(size - 1);

    Frames whole;
    FrameReader one;
    one.collect(bytes, count, into(whole));
    FUZZ_CHECK(one.pending() >= 0 && one.pending() < lv::MaxFrameSize);
    for (const QByteArray &frame : whole)
        FUZZ_CHECK(lv::isValidFrame(frame));

    Frames pieces;
    FrameReader cut;
    for (int at = 0; at < count;) {
        seed = seed * 1103515245u + 12345u;
        const int limit = (seed & 0x80000000u) ? 1100 : 24;
        const int n = std::min(count - at, int((seed >> 8) % quint32(limit)));
        cut.collect(bytes + at, n, into(pieces));
        FUZZ_CHECK(cut.pending() >= 0 && cut.pending() < lv::MaxFrameSize);
        at += n;
    }
    FUZZ_CHECK(pieces == whole);

    Frames single;
    FrameReader byByte;
    for (int at = 0; at < count; ++at)
        byByte.collect(bytes + at, 1, into(single));
    FUZZ_CHECK(single == whole);
    return 0;
}
