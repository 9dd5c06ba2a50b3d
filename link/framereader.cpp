#include "link/framereader.h"

#include "link/frame.h"

#include <cstring>

void FrameReader::clear()
{
    buf.clear();
    sums.assign(1, 0);
    start = 0;
    ready.clear();
}

void FrameReader::compact()
{
    // Drop the decided bytes once they are at least as many as the kept ones,
    // so that compaction costs no more than the bytes already consumed.
    if (start == 0 || start < int(buf.size()) - start)
        return;
    buf.remove(0, start);
    start = 0;
    sums.assign(1, 0);
    sums.reserve(size_t(buf.size()) + 1);
    const auto *b = reinterpret_cast<const uchar *>(buf.constData());
    for (int i = 0; i < buf.size(); ++i)
        sums.push_back(sums.back() + b[i]);
}

void FrameReader::collect(const char *data, int count, const Deliver &deliver)
{
    if (sums.empty())
        sums.assign(1, 0);
    if (data && count > 0) {
        buf.append(data, count);
        sums.reserve(size_t(buf.size()) + 1);
        const auto *in = reinterpret_cast<const uchar *>(data);
        for (int k = 0; k < count; ++k)
            sums.push_back(sums.back() + in[k]);
    }

    const auto *b = reinterpret_cast<const uchar *>(buf.constData());
    const int size = int(buf.size());
    int i = start;
    while (size - i >= lv::MinFrameSize) {
        // Next header candidate.
        const void *hit = std::memchr(b + i, lv::FrameHeader1, size_t(size - i));
        if (!hit) {
            i = size;
            break;
        }
        i = int(static_cast<const uchar *>(hit) - b);
        if (i + 1 >= size)
            break; // a lone 0xA5 at the end may start the next frame
        if (b[i + 1] != lv::FrameHeader2) {
            ++i;
            continue;
        }
        if (size - i < 4)
            break;
        const int length = b[i + 2] + 256 * b[i + 3];
        if (length < lv::MinFrameSize || length > lv::MaxFrameSize) {
            ++i;
            continue;
        }
        if (size - i < length)
            break; // wait for the rest of this candidate
        const int end = i + length;
        const quint16 sum = quint16(sums[size_t(end - 3)] - sums[size_t(i)]);
        if (b[end - 1] == lv::FrameTrailer && sum == b[end - 3] + 256 * b[end - 2]) {
            ready.push_back(buf.mid(i, length));
            i = end;
        } else {
            ++i;
        }
    }
    start = i;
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
