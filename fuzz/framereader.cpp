// The frame reader fed arbitrary bytes in pieces. Input: one byte that seeds
// the cut points, then the byte stream.
//
// One reader, cleared in between, reads the stream three ways: in one piece;
// cut at a few points the seed picks, with a run of one-byte pieces
// somewhere; and cut inside the header and just before the last byte of each
// of its first checked frames, behind as many zero bytes as make the reader
// shed old bytes from its buffer at one of those cuts. Each way, after every
// piece:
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
// The checks cost a few passes over the stream and its headers, so that the
// fuzzer runs thousands of inputs a second.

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

// Every header with a possible length in s, and the checked frames among
// them, by position (at most one starts at each).
struct Stream {
    std::vector<Span> headers;
    std::vector<Span> frames;
};

Stream examine(const QByteArray &s)
{
    Stream out;
    const int n = int(s.size());
    for (int p = 0; p < n; ++p) {
        const int length = headerLength(s, p, n);
        if (length == 0)
            continue;
        out.headers.push_back({p, p + length});
        if (p + length <= n && lv::isValidFrame(QByteArray::fromRawData(s.constData() + p, length)))
            out.frames.push_back({p, p + length});
    }
    return out;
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

// The first header at or after `decided` whose length has arrived by `cut`
// and whose frame is still unfinished then, or -1. Such a header lies within
// a frame's length before the cut.
int earliestOpen(const std::vector<Span> &headers, int decided, int cut)
{
    const int from = std::max(decided, cut - lv::MaxFrameSize);
    auto h = std::lower_bound(headers.begin(), headers.end(), from,
                              [](const Span &x, int pos) { return x.pos < pos; });
    for (; h != headers.end() && h->pos + 4 <= cut; ++h) {
        if (h->end > cut)
            return h->pos;
    }
    return -1;
}

// Clears `reader`, feeds it `zeros` zero bytes, then s cut at `cuts` (piece
// ends, the last one the stream's end), and checks it after every piece;
// returns what it delivered.
std::vector<Delivery> feed(FrameReader &reader, const QByteArray &s, const Stream &stream,
                           int zeros, const std::vector<int> &cuts)
{
    const std::vector<Delivery> want = plainRule(stream.frames, cuts);
    reader.clear();
    std::vector<QByteArray> got;
    static const QByteArray padding(FrameReader::CompactAfter + lv::MaxFrameSize, '\0');
    reader.collect(padding.constData(), zeros,
                   [&got](const QByteArray &frame) { got.push_back(frame); });
    FUZZ_CHECK(got.empty() && reader.pending() == 0);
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

        const int open = earliestOpen(stream.headers, decided, cut);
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
    for (int at = run + 1; at <= std::min(n, run + 16); ++at)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray s =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const int n = int(s.size());
    const Stream stream = examine(s);
    FrameReader reader;
    const auto read = [&](const std::vector<int> &cuts, int zeros) {
        checkCutsOnlyNest(stream.frames, feed(reader, s, stream, zeros, cuts));
    };
    read({n}, 0);
    read(seededCuts(data[0], n), 0);
    // Cut at the frames, behind as many zeros as make the reader shed bytes
    // from its buffer (keeping the last MaxFrameSize - 1) just before the last
    // byte of one of them, the seed says which: while that frame and any
    // around it are unfinished.
    int zeros = 0;
    if (!stream.frames.empty()) {
        const Span &f = stream.frames[data[0] % std::min<size_t>(stream.frames.size(), 16)];
        zeros = std::max(0, FrameReader::CompactAfter + lv::MaxFrameSize - 1 - (f.end - 1));
    }
    read(frameCuts(stream.frames, n), zeros);
    return 0;
}
