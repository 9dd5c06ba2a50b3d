#include "link/framereader.h"

#include "link/frame.h"

#include <algorithm>

namespace
{
// Trailer and checksum of the frame from p to e in `b`, whose running sums
// are `sums`; the checksum covers every byte before itself.
inline bool frameChecks(const uchar *b, const quint16 *sums, qint64 p, qint64 e)
{
    return b[e - 1] == lv::FrameTrailer &&
           quint16(sums[e - 3] - sums[p]) == b[e - 3] + 256 * b[e - 2];
}
} // namespace

void FrameReader::clear()
{
    buf.clear();
    sums.assign(1, 0);
    origin = scanned = decided = 0;
    endingAt.clear();
    sameEnd.clear();
    waiting = 0;
    ready.clear();
}

int FrameReader::pending() const
{
    // From the earliest candidate still open, else from the first position
    // not examined yet. The lists from `nextEnd` on hold `waiting` of them,
    // all ending within MaxFrameSize bytes after the stream's end.
    const qint64 size = origin + buf.size();
    qint64 front = scanned;
    int left = waiting;
    for (qint64 end = nextEnd; left > 0 && end <= size + lv::MaxFrameSize; ++end) {
        for (qint64 pos = endingAt[size_t(end) % Ring]; pos >= 0;
             pos = sameEnd[size_t(pos) % Ring]) {
            --left;
            front = pos >= decided ? std::min(front, pos) : front;
        }
    }
    return int(size - front);
}

void FrameReader::accept(qint64 pos, qint64 end)
{
    ready.push_back(buf.mid(int(pos - origin), int(end - pos)));
    decided = end; // every unfinished candidate before the frame is dropped
}

void FrameReader::addUnfinished(qint64 pos, qint64 end)
{
    if (endingAt.empty()) {
        endingAt.assign(Ring, -1);
        sameEnd.assign(Ring, -1);
    }
    qint64 &first = endingAt[size_t(end) % Ring];
    sameEnd[size_t(pos) % Ring] = first;
    first = pos;
    if (waiting++ == 0 || end < nextEnd)
        nextEnd = end;
}

void FrameReader::settle(qint64 size)
{
    // The unfinished candidates whose last byte has now arrived are checked;
    // the ones that hold are delivered in stream order, a frame inside one
    // delivered not. They were all examined before any new position, so they
    // come first.
    const auto *b = reinterpret_cast<const uchar *>(buf.constData());
    completed.clear();
    qint64 end = nextEnd;
    for (; waiting > 0 && end <= size; ++end) {
        qint64 &first = endingAt[size_t(end) % Ring];
        if (first < 0)
            continue;
        for (qint64 pos = first; pos >= 0; pos = sameEnd[size_t(pos) % Ring]) {
            --waiting;
            if (pos >= decided && frameChecks(b, sums.data(), pos - origin, end - origin))
                completed.push_back({pos, end});
        }
        first = -1;
    }
    nextEnd = end;
    std::sort(completed.begin(), completed.end(),
              [](const Candidate &x, const Candidate &y) { return x.pos < y.pos; });
    for (const Candidate &c : completed) {
        if (c.pos >= decided)
            accept(c.pos, c.end);
    }
}

void FrameReader::scan(qint64 size)
{
    // Examines every new position once. A header with a possible length
    // either has its whole frame here (delivered if it checks out, and the
    // scan goes on behind it) or waits as an unfinished candidate while the
    // scan goes on with the next byte. Indexes into buf here.
    const auto *b = reinterpret_cast<const uchar *>(buf.constData());
    const qint64 n = size - origin;
    qint64 i = std::max(scanned, decided) - origin;
    for (; n - i >= 4; ++i) {
        if (b[i] != lv::FrameHeader1 || b[i + 1] != lv::FrameHeader2)
            continue;
        const int length = b[i + 2] + 256 * b[i + 3];
        if (length < lv::MinFrameSize || length > lv::MaxFrameSize)
            continue;
        if (i + length > n) {
            addUnfinished(origin + i, origin + i + length);
        } else if (frameChecks(b, sums.data(), i, i + length)) {
            accept(origin + i, origin + i + length);
            i += length - 1;
        }
    }
    // Of the last bytes, only a header byte may begin a frame.
    while (i < n && b[i] != lv::FrameHeader1)
        ++i;
    scanned = origin + i;
}

void FrameReader::compact(qint64 size)
{
    // Drop the bytes no longer needed once they are many and at least as
    // many as the kept ones, so that compaction costs no more than the bytes
    // already consumed. Needed are the decided ones' successors that are not
    // examined yet or may belong to an unfinished candidate, which starts
    // within the last MaxFrameSize - 1 bytes. The running sums are only ever
    // subtracted, so they move along unchanged.
    const qint64 keep = std::max(decided, std::min(scanned, size - (lv::MaxFrameSize - 1)));
    const qint64 drop = keep - origin;
    if (drop < CompactAfter || drop < size - keep)
        return;
    buf.remove(0, int(drop));
    sums.erase(sums.begin(), sums.begin() + drop);
    origin = keep;
}

void FrameReader::collect(const char *data, int count, const Deliver &deliver)
{
    if (sums.empty())
        sums.assign(1, 0);
    if (data && count > 0) {
        buf.append(data, count);
        const size_t old = sums.size();
        sums.resize(old + size_t(count));
        quint16 running = sums[old - 1];
        for (int k = 0; k < count; ++k) {
            running = quint16(running + uchar(data[k]));
            sums[old + size_t(k)] = running;
        }
    }

    const qint64 size = origin + buf.size();
    settle(size);
    scan(size);
    compact(size);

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
