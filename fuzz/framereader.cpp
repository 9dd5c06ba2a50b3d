// The frame reader fed arbitrary bytes in pieces. Input: one byte that seeds
// the cut points, then the byte stream.
//
// The stream is read three ways: in one piece; cut inside the header and
// just before the last byte of each of its first checked frames; and behind
// 9000 zero bytes (so that the reader moves its buffer along on the way), cut
// at a few points the seed picks, with a run of one-byte pieces somewhere.
// Each way, after every piece:
//   - the reader has delivered what the plain rule says: the first whole
//     checked frame at or after the end of the last one, and so on;
//   - it keeps every byte an unfinished frame may still need, and beyond
//     those at most a partial header, never a byte before the last frame's
//     end;
// and over the whole stream, the cuts change what comes out only as the
// nested-frame rule allows (see framereader.h): where the pieces give
// another frame than one piece would, that frame lies inside the one-piece
// frame, which was still unfinished when it came.
//
// The checks cost a few passes over the stream, so that the fuzzer runs
// thousands of inputs a second.

#include "link/framereader.h"
#include "fuzz/fuzzcheck.h"
#include "link/frame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
struct Span {
    int pos;
    int end;
};

struct Delivery {
    Span frame;
    int cut; // the end of the piece that completed it
};

// Length of a plausible header at p whose length field has arrived by n, or 0.
int headerLength(const QByteArray &s, int p, int n)
{
    const auto *b = reinterpret_cast<const uchar *>(s.constData());
    if (n - p < 4 || b[p] != lv::FrameHeader1 || b[p + 1] != lv::FrameHeader2)
        return 0;
    const int length = b[p + 2] + 256 * b[p + 3];
    return length >= lv::MinFrameSize && length <= lv::MaxFrameSize ? length : 0;
}

// Every checked frame in s, by position (at most one starts at each).
std::vector<Span> checkedFrames(const QByteArray &s)
{
    std::vector<Span> frames;
    const int n = int(s.size());
    for (int p = 0; p < n; ++p) {
        const int length = headerLength(s, p, n);
        if (length > 0 && p + length <= n &&
            lv::isValidFrame(QByteArray::fromRawData(s.constData() + p, length)))
            frames.push_back({p, p + length});
    }
    return frames;
}

// What the plain rule delivers for the stream cut at `cuts`.
std::vector<Delivery> plainRule(const std::vector<Span> &frames, const std::vector<int> &cuts)
{
    std::vector<Delivery> out;
    int decided = 0;
    for (const int cut : cuts) {
        for (const Span &f : frames) {
            if (f.pos >= decided && f.end <= cut) {
                out.push_back({f, cut});
                decided = f.end;
            }
        }
    }
    return out;
}

// The first position at or after `decided` where a plausible header waits
// for bytes after `cut`, or -1. Such a header lies within a frame's length
// before the cut.
int earliestOpen(const QByteArray &s, int decided, int cut)
{
    for (int p = std::max(decided, cut - lv::MaxFrameSize); p < cut; ++p) {
        const int length = headerLength(s, p, cut);
        if (length > 0 && p + length > cut)
            return p;
    }
    return -1;
}

// Feeds s cut at `cuts` (piece ends, the last one the stream's end) and
// checks the reader after every piece; returns what it delivered.
std::vector<Delivery> feed(const QByteArray &s, const std::vector<Span> &frames,
                           const std::vector<int> &cuts)
{
    const std::vector<Delivery> want = plainRule(frames, cuts);
    FrameReader reader;
    std::vector<QByteArray> got;
    size_t due = 0;
    int decided = 0;
    int from = 0;
    for (const int cut : cuts) {
        reader.collect(s.constData() + from, cut - from,
                       [&got](const QByteArray &frame) { got.push_back(frame); });
        for (; due < want.size() && want[due].cut <= cut; ++due) {
            const Span &f = want[due].frame;
            FUZZ_CHECK(due < got.size() && got[due] == s.mid(f.pos, f.end - f.pos));
            decided = f.end;
        }
        FUZZ_CHECK(got.size() == due);

        const int open = earliestOpen(s, decided, cut);
        const int needed = open < 0 ? 0 : cut - open;
        const int pending = reader.pending();
        FUZZ_CHECK(pending >= needed && pending <= std::max(needed, 3));
        FUZZ_CHECK(pending <= cut - decided && pending < lv::MaxFrameSize);
        from = cut;
    }
    for (const QByteArray &frame : got)
        FUZZ_CHECK(lv::isValidFrame(frame));
    return want;
}

// Reading on from the end of the last frame delivered, the pieces give the
// first checked frame there (what one piece gives), or one inside it that was
// complete while it was not; and nothing is left that one piece would give.
void checkCutsOnlyNest(const std::vector<Span> &frames, const std::vector<Delivery> &delivered)
{
    size_t next = 0; // the first frame starting at or after the last end
    int decided = 0;
    for (const Delivery &d : delivered) {
        while (next < frames.size() && frames[next].pos < decided)
            ++next;
        FUZZ_CHECK(next < frames.size());
        const Span &whole = frames[next];
        if (d.frame.pos != whole.pos)
            FUZZ_CHECK(whole.pos < d.frame.pos && d.frame.end <= d.cut && d.cut < whole.end);
        decided = d.frame.end;
    }
    while (next < frames.size() && frames[next].pos < decided)
        ++next;
    FUZZ_CHECK(next == frames.size());
}

// A few cuts anywhere and a run of one-byte pieces somewhere, from the seed;
// equal cuts make empty pieces.
std::vector<int> seededCuts(quint32 seed, int n)
{
    const auto next = [&seed, n] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % quint32(n + 1);
    };
    std::vector<int> cuts;
    for (int k = 0; k < 8; ++k)
        cuts.push_back(int(next()));
    const int run = int(next());
    for (int at = run + 1; at <= std::min(n, run + 32); ++at)
        cuts.push_back(at);
    cuts.push_back(n);
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// Cuts inside the header and before the last byte of the first checked
// frames: each such frame is unfinished for a while, with frames inside it
// complete or not.
std::vector<int> frameCuts(const std::vector<Span> &frames, int n)
{
    std::vector<int> cuts;
    for (size_t k = 0; k < frames.size() && k < 16; ++k) {
        cuts.push_back(frames[k].pos + 2);
        cuts.push_back(frames[k].end - 1);
    }
    cuts.push_back(n);
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// Reads s cut at `cuts` and checks every property.
void readCut(const QByteArray &s, const std::vector<int> &cuts)
{
    const std::vector<Span> frames = checkedFrames(s);
    checkCutsOnlyNest(frames, feed(s, frames, cuts));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray s =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const int n = int(s.size());
    readCut(s, {n});
    readCut(s, frameCuts(checkedFrames(s), n));
    // Behind enough zeros that the reader moves its buffer along once the
    // stream has begun, wherever the seed cuts it.
    const int zeros = 9000;
    std::vector<int> cuts = seededCuts(data[0], n);
    for (int &cut : cuts)
        cut += zeros;
    readCut(QByteArray(zeros, '\0') + s, cuts);
    return 0;
}
