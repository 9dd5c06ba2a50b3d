#include "link/framereader.h"

#include "link/frame.h"

#include <QtAlgorithms>
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    const auto *b = reinterpret_cast<const uchar *>(buf.constData());
    qint64 key = 0;
    while (nextCompleted(size, key)) {
        const qint64 end = key >> RingBits;
        const qint64 pos = end - (key & RingMask);
        if (!isOpen(pos))
            continue; // dropped already
        ring[size_t(pos & RingMask)] = -1;
        if (frameChecks(b, sums.data(), pos - origin, end - origin))
            completed.push_back(pos);
    }
    if (completed.size() > 1)
        std::sort(completed.begin(), completed.end());
    for (const qint64 pos : completed) {
        if (pos >= decided) {
            const uchar *header = b + (pos - origin);
            accept(pos, pos + header[2] + 256 * header[3]);
        }
    }
}

namespace
{
// Bit k set where b[k] and b[k + 1] are the two header bytes, for k in 0..15;
// reads b[0 .. 16].
inline quint32 headersIn16(const uchar *b)
{
#if defined(__SSE2__)
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 1));
    const __m128i both =
        _mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8(char(lv::FrameHeader1))),
                      _mm_cmpeq_epi8(second, _mm_set1_epi8(char(lv::FrameHeader2))));
    return quint32(_mm_movemask_epi8(both));
#else
    quint32 mask = 0;
    for (int k = 0; k < 16; ++k)
        mask |= quint32(b[k] == lv::FrameHeader1 && b[k + 1] == lv::FrameHeader2) << k;
    return mask;
#endif
}
} // namespace

void FrameReader::scanNew(qint64 size)
{
    // Indexes into buf here; the stream position of buf[k] is origin + k.
    // Every position before i is examined; a candidate starts no later than
    // `last`, since a frame has at least MinFrameSize bytes.
    const auto *b = reinterpret_cast<const uchar *>(buf.constData());
    const qint64 n = size - origin;
    const qint64 last = n - lv::MinFrameSize;
    qint64 i = std::max(scanned, decided) - origin;
    while (i <= last) {
        // The header candidates among the next 64 positions, found together
        // so that examining one does not wait for finding the next. A group
        // of 16 starting at or before `last` reads less than `last` + 17 < n.
        const qint64 base = i;
        quint64 mask = 0;
        for (int k = 0; k < 64 && base + k <= last; k += 16)
            mask |= quint64(headersIn16(b + base + k)) << k;
        if (last - base < 63)
            mask &= (quint64(2) << (last - base)) - 1;
        if (!mask && last - base >= 64) {
            // A long stretch without candidates (a frame's body): skip to
            // the next header byte.
            const void *hit = std::memchr(b + base + 64, lv::FrameHeader1, size_t(n - base - 64));
            i = hit ? static_cast<const uchar *>(hit) - b : n;
            if (i <= last)
                continue;
            break;
        }
        bool jumped = false;
        while (mask) {
            const qint64 k = base + qCountTrailingZeroBits(mask);
            mask &= mask - 1;
            const int length = b[k + 2] + 256 * b[k + 3];
            if (length < lv::MinFrameSize || length > lv::MaxFrameSize)
                continue;
            const qint64 pos = origin + k;
            if (n - k < length) {
                // Not complete yet: remember it and search the bytes behind it.
                if (ring.empty())
                    ring.assign(size_t(RingMask + 1), -1);
                ring[size_t(pos & RingMask)] = pos;
                queue.push_back(pos);
                addUnfinished((pos + length) << RingBits | length);
                continue;
            }
            if (frameChecks(b, sums.data(), k, k + length)) {
                accept(pos, pos + length);
                i = k + length;
                jumped = true;
                break;
            }
        }
        if (jumped)
            continue;
        if (last - base >= 64) {
            i = base + 64;
            continue;
        }
        // Every candidate up to `last` is examined. Scanning resumes at the
        // first header byte that may still begin a frame: behind `last` if a
        // header byte sits there (it was examined), else at the first header
        // byte after it, else at the end.
        if (b[last] == lv::FrameHeader1) {
            i = last + 1;
        } else {
            const void *hit = std::memchr(b + last + 1, lv::FrameHeader1, size_t(n - last - 1));
            i = hit ? static_cast<const uchar *>(hit) - b : n;
        }
        break;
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
