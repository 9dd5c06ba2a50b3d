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
// garbage or a false header never costs a valid frame. An incomplete frame at
// the end is kept for the next call; at most MaxFrameSize - 1 undecided bytes
// are kept between calls. The work is linear in the bytes received: checksums
// come from running sums, so no byte is added up twice.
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

    // Bytes kept for the next call (an incomplete frame or a partial header).
    int pending() const { return int(buf.size()) - start; }
    void clear();

private:
    void compact();

    QByteArray buf;
    std::vector<quint32> sums; // sums[k] = sum of buf[0 .. k-1], wrapping
    int start = 0;             // first undecided byte of buf
    std::deque<QByteArray> ready;
    bool delivering = false;
};
