/*
 * Decides where a new frame goes in the queue: over a pending one, at the front or at the end.
 * describe() turns raw bytes into an Entry using the command table, and enqueue() compares entries
 * by it.
 */
#include "device/framequeue.h"

#include "link/frame.h"
#include "protocol/commandtable.h"
#include "protocol/tables.h"

#include <utility>

using namespace lv;

FrameQueue::Entry FrameQueue::describe(const QByteArray &frame, int holdMs)
{
    Entry e;
    e.frame = frame;
    e.holdMs = holdMs;
    // A frame too short to hold a code gets -1; without a table row an entry stays ordered and is
    // never merged.
    e.code = frame.size() > CodeOffset ? uchar(frame[CodeOffset]) : -1;
    e.ordered = true;
    if (const CommandSpec *row = commandSpec(e.code)) {
        e.ordered = row->ordered();
        e.group = row->mergeGroup;
        e.selector = commandSelector(*row, frame.constData(), int(frame.size()));
    }
    // A frame that makes the device wait is a point of order too.
    if (holdMs > 0)
        e.ordered = true;
    return e;
}

bool FrameQueue::overlaps(const Entry &a, const Entry &b)
{
    // Window 3 and window 5 under one code do not overlap, but selector 0 overlaps both.
    return a.group == b.group && (a.code != b.code || a.selector == 0 || b.selector == 0);
}

bool FrameQueue::enqueue(const QByteArray &frame, int holdMs)
{
    const Entry entry = describe(frame, holdMs);
    if (entry.code == CmdReadAll && !entry.ordered) {
        for (const Entry &e : std::as_const(m_entries)) {
            if (e.code == CmdReadAll)
                return true; // the pending one reads the same state
        }
        m_entries.prepend(entry);
        return true;
    }
    if (!entry.ordered) {
        // Searches from the newest entry back, so a value never moves ahead of a later frame that
        // affects it.
        for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
            Entry &e = m_entries[i];
            if (e.ordered)
                break;
            if (e.code == entry.code && e.selector == entry.selector) {
                e.frame = entry.frame; // the newest value, in the older one's place
                return true;
            }
            if (overlaps(e, entry))
                break;
        }
    }
    // Merging needs no room, so it still works when the queue is full.
    if (m_entries.size() >= MaxPending)
        return false;
    m_entries.append(entry);
    return true;
}

bool FrameQueue::holds(int code, int selector) const
{
    for (const Entry &e : m_entries) {
        if (e.code == code && (e.selector == selector || e.selector == 0))
            return true;
    }
    return false;
}
