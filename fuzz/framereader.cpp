// The frame reader fed arbitrary bytes in arbitrary pieces. Input: one byte
// that seeds the cut points, then the byte stream.
//
// Properties: every delivered frame passes the frame check; fewer than
// MaxFrameSize undecided bytes are ever kept; in every piece the reader
// delivers what the plain rule says: after each piece, the first whole frame
// that checks out at or after the end of the last one, and so on. And the
// stream fed in one piece, in pseudo-random pieces (empty ones included) or
// byte by byte delivers the same frames, unless one checked frame lies
// inside another one: the reader then delivers whichever is complete first,
// so the cut points decide (fuzz/findings/framereader/ holds such a stream).

#include "link/framereader.h"
#include "fuzz/fuzzcheck.h"
#include "link/frame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
using Frames = std::vector<QByteArray>;

// Length of the checked frame at p within the first n bytes, or 0.
int frameAt(const QByteArray &s, int p, int n)
{
    const auto *b = reinterpret_cast<const uchar *>(s.constData());
    if (n - p < lv::MinFrameSize || b[p] != lv::FrameHeader1 || b[p + 1] != lv::FrameHeader2)
        return 0;
    const int length = b[p + 2] + 256 * b[p + 3];
    if (length < lv::MinFrameSize || length > lv::MaxFrameSize || p + length > n)
        return 0;
    return lv::isValidFrame(s.mid(p, length)) ? length : 0;
}

// True when a checked frame starts inside another checked frame.
bool hasNestedFrames(const QByteArray &s)
{
    const int n = int(s.size());
    int coveredUntil = 0;
    for (int p = 0; p < n; ++p) {
        const int length = frameAt(s, p, n);
        if (length == 0)
            continue;
        if (p < coveredUntil)
            return true;
        coveredUntil = p + length;
    }
    return false;
}

// Feeds `s` cut at `cuts` (piece ends) and checks every piece against the
// plain rule; returns the frames delivered.
Frames feed(const QByteArray &s, const std::vector<int> &cuts)
{
    FrameReader reader;
    Frames got, want;
    int from = 0;
    int decided = 0;
    for (const int cut : cuts) {
        reader.collect(s.constData() + from, cut - from,
                       [&got](const QByteArray &frame) { got.push_back(frame); });
        FUZZ_CHECK(reader.pending() >= 0 && reader.pending() < lv::MaxFrameSize);
        // A position more than MaxFrameSize bytes before the previous cut
        // that held no frame then holds none now.
        for (int p = std::max(decided, from - lv::MaxFrameSize); p < cut;) {
            const int length = frameAt(s, p, cut);
            if (length == 0) {
                ++p;
                continue;
            }
            want.push_back(s.mid(p, length));
            p = decided = p + length;
        }
        FUZZ_CHECK(got == want);
        from = cut;
    }
    for (const QByteArray &frame : got)
        FUZZ_CHECK(lv::isValidFrame(frame));
    return got;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    quint32 seed = data[0];
    const QByteArray s(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const int count = int(s.size());

    const Frames whole = feed(s, {count});

    std::vector<int> cuts;
    for (int at = 0; at < count;) {
        seed = seed * 1103515245u + 12345u;
        const int limit = (seed & 0x80000000u) ? 1100 : 24;
        at = std::min(count, at + int((seed >> 8) % quint32(limit)));
        cuts.push_back(at); // a piece may be empty
    }
    const Frames pieces = feed(s, cuts);

    std::vector<int> bytes(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        bytes[size_t(k)] = k + 1;
    const Frames single = feed(s, bytes);

    if (!hasNestedFrames(s)) {
        FUZZ_CHECK(pieces == whole);
        FUZZ_CHECK(single == whole);
    }
    return 0;
}
