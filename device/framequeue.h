#pragma once
// The frames waiting for the device, and which of them merge: per window and
// attribute only the newest pending value is kept.
//
// A frame that sets a window's attribute (or a device-wide value) replaces
// a pending frame for the same one in its place, unless a frame that also
// touches it (the same colour for all windows, the master UMD switch ...) or
// a frame whose meaning depends on order (work mode, lock, presets, one to
// one, network settings) lies between them; then it goes to the end. A
// read-all goes first and is never queued twice. Groups, selectors and what
// is ordered come from the command table.
//
// No timing here (see FramePacer): a value type that tests and other
// languages' copies can compare decisions with.

#include <QByteArray>
#include <QList>

class FrameQueue
{
public:
    static constexpr int MaxPending = 1024;

    struct Entry {
        QByteArray frame;
        int code = 0;
        int group = 0;    // commands that touch the same attribute
        int selector = 0; // window or output; 0 = all or device-wide
        bool ordered = false;
        int holdMs = 0; // the device is busy this long after the frame
    };

    // Queues one whole frame; `holdMs` > 0 makes it a point of order too.
    // False when the queue is full (the frame is dropped).
    bool enqueue(const QByteArray &frame, int holdMs = 0);
    Entry takeFirst() { return m_entries.takeFirst(); }

    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return int(m_entries.size()); }
    const QList<Entry> &entries() const { return m_entries; }
    // Whether a frame for command `code` on `selector` waits (one for every
    // window counts for each).
    bool holds(int code, int selector) const;

    static Entry describe(const QByteArray &frame, int holdMs);

private:
    static bool overlaps(const Entry &a, const Entry &b);

    QList<Entry> m_entries;
};
