#include "device/framepacer.h"

#include "link/frame.h"
#include "protocol/commandtable.h"
#include "protocol/tables.h"

using namespace lv;

namespace
{

int key(int code, int selector)
{
    return (code << 8) | selector;
}

} // namespace

FramePacer::FramePacer(Transmit transmit, QObject *parent)
    : QObject(parent), m_transmit(std::move(transmit))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FramePacer::pump);
}

FramePacer::Entry FramePacer::describe(const QByteArray &frame, int holdMs)
{
    Entry e;
    e.frame = frame;
    e.holdMs = holdMs;
    e.code = frame.size() > CodeOffset ? uchar(frame[CodeOffset]) : -1;
    e.ordered = true;
    if (const CommandSpec *spec = commandSpec(e.code)) {
        e.ordered = spec->ordered();
        e.group = spec->mergeGroup;
        e.selector = commandSelector(*spec, frame.constData(), int(frame.size()));
    }
    // A frame that makes the device wait is a point of order too.
    if (holdMs > 0)
        e.ordered = true;
    return e;
}

bool FramePacer::overlaps(const Entry &a, const Entry &b)
{
    return a.group == b.group && (a.code != b.code || a.selector == 0 || b.selector == 0);
}

bool FramePacer::enqueue(const QByteArray &frame, int holdMs)
{
    const Entry entry = describe(frame, holdMs);
    if (entry.code == CmdReadAll && !entry.ordered) {
        for (const Entry &e : std::as_const(m_queue)) {
            if (e.code == CmdReadAll)
                return true; // the pending one reads the same state
        }
        m_queue.prepend(entry);
        pump();
        return true;
    }
    if (!entry.ordered) {
        for (int i = int(m_queue.size()) - 1; i >= 0; --i) {
            Entry &e = m_queue[i];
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
    if (m_queue.size() >= MaxPending)
        return false;
    m_queue.append(entry);
    pump();
    return true;
}

bool FramePacer::settled(int code, int selector, int settleMs) const
{
    for (const Entry &e : m_queue) {
        if (e.code == code && (e.selector == selector || e.selector == 0))
            return false;
    }
    const qint64 now = m_clock.elapsed();
    for (const int s : {selector, 0}) {
        const auto it = m_lastSentFor.constFind(key(code, s));
        if (it != m_lastSentFor.constEnd() && now - it.value() < settleMs)
            return false;
    }
    return true;
}

void FramePacer::schedule(qint64 inMs)
{
    const int ms = int(std::max<qint64>(inMs, 0));
    if (!m_timer.isActive() || m_timer.remainingTime() > ms)
        m_timer.start(ms);
}

void FramePacer::pump()
{
    const qint64 now = m_clock.elapsed();
    if (m_holding) {
        if (now < m_holdUntil) {
            schedule(m_holdUntil - now);
            return;
        }
        m_holding = false;
        emit holdEnded(); // may queue a read-all
    }
    if (m_queue.isEmpty())
        return;
    if (now - m_lastSent < MinGapMs) {
        schedule(MinGapMs - (now - m_lastSent));
        return;
    }
    if (m_ready && !m_ready()) {
        schedule(MinGapMs);
        return;
    }
    const Entry entry = m_queue.takeFirst();
    m_lastSent = now;
    m_lastSentFor.insert(key(entry.code, entry.selector), now);
    m_transmit(entry.frame);
    emit transmitted(entry.code);
    if (entry.holdMs > 0) {
        m_holding = true;
        m_holdUntil = now + entry.holdMs;
        emit holdStarted();
        schedule(entry.holdMs);
        return;
    }
    if (!m_queue.isEmpty())
        schedule(MinGapMs);
}
