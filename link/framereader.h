#pragma once

#include <QByteArray>
#include <deque>
#include <functional>
#include <queue>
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
// A candidate whose frame is not complete yet does not stop the scan: the
// bytes behind it are searched as well, and as soon as they hold a complete
// frame that checks out, that frame is delivered and every unfinished
// candidate before it is dropped. So a false header (say A5 6C 20 04, which
// promises 1056 bytes) neither holds back nor loses the frame behind it. A
// frame found inside a delivered one is not delivered again; the price is
// that a frame still arriving is given up if its own body already holds a
// whole frame that checks out.
//
// At most MaxFrameSize - 1 undecided bytes are kept between calls (plus up
// to CompactAfter decided ones not yet moved out of the buffer). The work
// is linear in the bytes received (apart from a logarithmic factor for the
// unfinished candidates): checksums come from running sums, every position is
// examined once, and every unfinished candidate is checked once, when its
// last byte arrives.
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
    int pending() const { return int(origin + buf.size() - front); }
    void clear();

private:
    // Positions are offsets in the whole stream since the last clear();
    // buf holds the stream from `origin` on.
    //
    // An unfinished candidate lies within the last MaxFrameSize positions of
    // the stream, so a ring indexed by position tells which ones are open.
    static constexpr int RingBits = 11;
    static constexpr qint64 RingMask = (qint64(1) << RingBits) - 1;
    static constexpr qint64 CompactAfter = 8192; // decided bytes worth a move

    bool checks(qint64 pos, qint64 end) const;
    void accept(qint64 pos, qint64 end);
    void settleCompleted(qint64 size);
    void scanNew(qint64 size);
    void advanceFront();
    void compact();
    bool isOpen(qint64 pos) const { return pos >= decided && ring[size_t(pos & RingMask)] == pos; }

    QByteArray buf;
    std::vector<quint32> sums; // sums[k] - sums[j] = sum of buf[j .. k-1], wrapping
    qint64 origin = 0;         // stream offset of buf[0]
    qint64 scanned = 0;        // positions before this have been examined
    qint64 decided = 0;        // bytes before this are delivered or dropped
    qint64 front = 0;          // first byte kept: the earliest unfinished candidate, or `scanned`
    std::vector<qint64> ring;  // ring[pos & RingMask] == pos while that candidate is open
    std::vector<qint64> queue; // unfinished candidates by position, from queueHead on
    size_t queueHead = 0;
    // The unfinished candidates as end << RingBits | length. Most arrive in
    // the order of their ends (a stream of frames, or of one false header
    // repeated) and wait in a plain queue; the others in a heap.
    std::vector<qint64> inOrder;
    size_t inOrderHead = 0;
    std::priority_queue<qint64, std::vector<qint64>, std::greater<>> outOfOrder;
    Q_ALWAYS_INLINE void addUnfinished(qint64 key);
    Q_ALWAYS_INLINE bool nextCompleted(qint64 size, qint64 &key);
    std::vector<qint64> completed; // scratch for settleCompleted: positions of whole frames
    std::deque<QByteArray> ready;
    bool delivering = false;
};
