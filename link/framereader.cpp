#include "link/framereader.h"

#include "link/frame.h"

#include <algorithm>
#include <cstring>

void FrameReader::clear()
{
    buf.clear();
    sums.assign(1, 0);
    origin = scanned = decided = front = 0;
    ring.clear();
    queue.clear();
    queueHead = 0;
    inOrder.clear();
    inOrderHead = 0;
    outOfOrder = {};
    ready.clear();
}

namespace
{
// Trailer and checksum of the frame buf[p .. e-1]; `sums` are the running sums of buf.
inline bool frameChecks(const uchar *b, const quint32 *sums, qint64 p, qint64 e)
{
    return b[e - 1] == lv::FrameTrailer &&
           quint16(sums[e - 3] - sums[p]) == b[e - 3] + 256 * b[e - 2];
}
} // namespace

bool FrameReader::checks(qint64 pos, qint64 end) const
{
    return frameChecks(reinterpret_cast<const uchar *>(buf.constData()), sums.data(), pos - origin,
                       end - origin);
}

void FrameReader::accept(qint64 pos, qint64 end)
{
    ready.push_back(buf.mid(int(pos - origin), int(end - pos)));
    decided = end; // every unfinished candidate before the frame is dropped
}

void FrameReader::addUnfinished(qint64 key)
{
    if (inOrderHead == inOrder.size() || key >= inOrder.back())
        inOrder.push_back(key);
    else
        outOfOrder.push(key);
}

bool FrameReader::nextCompleted(qint64 size, qint64 &key)
{
    // The earliest end of both, if that end has arrived.
    const bool fromQueue = inOrderHead < inOrder.size();
    const bool fromHeap = !outOfOrder.empty();
    if (fromQueue && (!fromHeap || inOrder[inOrderHead] <= outOfOrder.top())) {
        if ((inOrder[inOrderHead] >> RingBits) > size)
            return false;
        key = inOrder[inOrderHead++];
        if (inOrderHead == inOrder.size()) {
            inOrder.clear();
            inOrderHead = 0;
        } else if (inOrderHead > size_t(RingMask)) {
            inOrder.erase(inOrder.begin(), inOrder.begin() + qint64(inOrderHead));
            inOrderHead = 0;
        }
        return true;
    }
    if (!fromHeap || (outOfOrder.top() >> RingBits) > size)
        return false;
    key = outOfOrder.top();
    outOfOrder.pop();
    return true;
}

void FrameReader::settleCompleted(qint64 size)
{
    // Candidates whose last byte has now arrived are checked; the ones that
    // hold are delivered in stream order, a frame inside another one not.
    completed.clear();
    qint64 key = 0;
    while (nextCompleted(size, key)) {
        const qint64 end = key >> RingBits;
        const qint64 pos = end - (key & RingMask);
        if (!isOpen(pos))
            continue; // dropped already
        ring[size_t(pos & RingMask)] = -1;
        if (checks(pos, end))
            completed.push_back(pos);
    }
    if (completed.size() > 1)
        std::sort(completed.begin(), completed.end());
    for (const qint64 pos : completed) {
        if (pos >= decided) {
            const auto *b = reinterpret_cast<const uchar *>(buf.constData()) + (pos - origin);
            accept(pos, pos + b[2] + 256 * b[3]);
        }
    }
}

void FrameReader::scanNew(qint64 size)
{
    // Indexes into buf here; the stream position of buf[k] is origin + k.
    const auto *b = reinterpret_cast<const uchar *>(buf.constData());
    const qint64 n = size - origin;
    qint64 i = std::max(scanned, decided) - origin;
    while (n - i >= lv::MinFrameSize) {
        // Next header candidate: a short look first, since false headers
        // come close together, then memchr over long stretches.
        const qint64 near = std::min(n, i + 16);
        while (i < near && b[i] != lv::FrameHeader1)
            ++i;
        if (i == near) {
            const void *hit = std::memchr(b + i, lv::FrameHeader1, size_t(n - i));
            if (!hit) {
                i = n;
                break;
            }
            i = static_cast<const uchar *>(hit) - b;
        }
        if (n - i < lv::MinFrameSize)
            break; // too short to be a frame yet: examined again with more bytes
        if (b[i + 1] != lv::FrameHeader2) {
            ++i;
            continue;
        }
        const int length = b[i + 2] + 256 * b[i + 3];
        if (length < lv::MinFrameSize || length > lv::MaxFrameSize) {
            ++i;
            continue;
        }
        const qint64 pos = origin + i;
        if (n - i < length) {
            // Not complete yet: remember it and search the bytes behind it.
            if (ring.empty())
                ring.assign(size_t(RingMask + 1), -1);
            ring[size_t(pos & RingMask)] = pos;
            queue.push_back(pos);
            addUnfinished((pos + length) << RingBits | length);
            ++i;
            continue;
        }
        if (frameChecks(b, sums.data(), i, i + length)) {
            accept(pos, pos + length);
            i += length;
        } else {
            ++i;
        }
    }
    scanned = origin + i;
}

void FrameReader::advanceFront()
{
    while (queueHead < queue.size() && !isOpen(queue[queueHead]))
        ++queueHead;
    if (queueHead == queue.size()) {
        queue.clear();
        queueHead = 0;
        front = scanned;
        return;
    }
    front = queue[queueHead];
    if (queueHead > RingMask) {
        queue.erase(queue.begin(), queue.begin() + qint64(queueHead));
        queueHead = 0;
    }
}

void FrameReader::compact()
{
    // Drop the decided bytes once they are many and at least as many as the
    // kept ones, so that compaction costs no more than the bytes already
    // consumed. The running sums are only ever subtracted, so they move along
    // unchanged.
    const qint64 drop = front - origin;
    if (drop < CompactAfter || drop < qint64(buf.size()) - drop)
        return;
    buf.remove(0, int(drop));
    sums.erase(sums.begin(), sums.begin() + drop);
    origin = front;
}

void FrameReader::collect(const char *data, int count, const Deliver &deliver)
{
    if (sums.empty())
        sums.assign(1, 0);
    if (data && count > 0) {
        buf.append(data, count);
        const size_t old = sums.size();
        sums.resize(old + size_t(count));
        quint32 *s = sums.data() + old;
        quint32 running = s[-1];
        const auto *in = reinterpret_cast<const uchar *>(data);
        int k = 0;
        for (; k + 4 <= count; k += 4) {
            // Four at a time, so that the running total waits for one add.
            const quint32 a = in[k], ab = a + in[k + 1], abc = ab + in[k + 2];
            s[k] = running + a;
            s[k + 1] = running + ab;
            s[k + 2] = running + abc;
            running += abc + in[k + 3];
            s[k + 3] = running;
        }
        for (; k < count; ++k) {
            running += in[k];
            s[k] = running;
        }
    }

    const qint64 size = origin + buf.size();
    settleCompleted(size);
    scanNew(size);
    advanceFront();
    compact();

    if (delivering)
        return; // the outer call delivers what was queued here
    delivering = true;
    while (!ready.empty()) {
        const QByteArray frame = std::move(ready.front());
        ready.pop_front();
        deliver(frame);
    }
    delivering = false;
}
