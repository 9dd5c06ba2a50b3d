#pragma once

#include <QByteArray>
#include <deque>
#include <functional>
#include <vector>

// Reassembles frames from a byte stream that arrives in arbitrary pieces
// (UDP datagrams or serial chunks).
//
// Every whole frame whose length, trailer and checksum hold is delivered
// exactly once, in arrival order, however the bytes are split or joined. A
// candidate header with an impossible length, or whose frame fails its
// trailer or checksum, is skipped by one byte and the scan goes on, so
// garbage or a false header never costs a valid frame.
//
// The rule, applied after every piece: deliver the earliest frame that is
// complete, checks out and starts at or after the end of the last frame
// delivered; repeat. A candidate whose frame is not complete yet therefore
// does not stop the scan: the bytes behind it are searched as well, and as
// soon as they hold a complete frame that checks out, that frame is
// delivered and every unfinished candidate before it is dropped. So a false
// header (say A5 6C 20 04, which promises 1056 bytes) neither holds back nor
// loses the frame behind it.
//
// The price of that rule is a frame inside a frame. When a checked frame
// lies inside a longer one that also checks out, the piece boundaries
// decide which one comes out: in one piece the longer frame (it starts
// first and is complete), but when the inner frame is complete while the
// longer one is still unfinished, the inner frame is delivered and the
// longer one dropped, and reading goes on from the inner frame's end. Never
// both. A header that merely looks like a frame's start cannot tell a real
// frame still arriving from a false promise, and waiting for the promise
// would let a false header hold back real frames for up to a frame's length.
//
// Fewer than MaxFrameSize bytes that may still belong to a frame are kept
// between calls (pending()), plus fewer than CompactAfter bytes no longer
// needed and not yet moved out of the buffer. The work is linear in the bytes
// received: checksums come from running sums, every position is examined
// once, and every unfinished candidate is checked once, when its last byte
// arrives.
//
// Delivery may re-enter `collect` (a receiver that runs a nested event loop);
// frames found then are queued behind the ones being delivered, so the order
// of arrival holds.
class FrameReader
{
public:
    using Deliver = std::function<void(const QByteArray &frame)>;

    // Appends `count` bytes and delivers every frame completed by them.
    void collect(const char *data, int count, const Deliver &deliver);

    // Bytes kept for the next call (unfinished frames or a partial header).
    int pending() const;
    void clear();

    // The buffer sheds the bytes it no longer needs once this many lie
    // before the ones it keeps (and at least as many as those).
    static constexpr int CompactAfter = 8192;

private:
    // Positions are offsets in the whole stream since the last clear();
    // buf holds the stream from `origin` on.
    struct Candidate {
        qint64 pos;
        qint64 end;
    };
    // An unfinished candidate starts within the last MaxFrameSize - 1 bytes
    // and ends within MaxFrameSize bytes after the stream's end, so rings of
    // this size, indexed by position or by end, hold them apart.
    static constexpr size_t Ring = 2048;

    void accept(qint64 pos, qint64 end);
    Q_ALWAYS_INLINE void addUnfinished(qint64 pos, qint64 end);
    void settle(qint64 size);
    void scan(qint64 size);
    void compact(qint64 size);

    QByteArray buf;
    std::vector<quint16> sums; // sums[k] - sums[j] = sum of buf[j .. k-1], modulo 65536
    qint64 origin = 0;         // stream offset of buf[0]
    qint64 scanned = 0;        // positions before this have been examined
    qint64 decided = 0;        // bytes before this are delivered or dropped
    // The unfinished candidates by end, to check each one once, when its
    // last byte arrives: endingAt[end % Ring] is the position of one that
    // ends there, sameEnd[pos % Ring] that of the next one with the same end,
    // and -1 ends the list. `waiting` counts them; no list before `nextEnd`
    // holds one. One lying before `decided` is dropped already.
    std::vector<qint64> endingAt;
    std::vector<qint64> sameEnd;
    int waiting = 0;
    qint64 nextEnd = 0;
    std::vector<Candidate> completed; // scratch for settle
    std::deque<QByteArray> ready;
    bool delivering = false;
};
