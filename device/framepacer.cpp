/*
 * Sends queued frames one at a time through the transmit callback. enqueue() and the single-shot
 * timer both lead to pump(), which sends at most one frame and re-arms the timer while work
 * remains. A hold blocks sending until its end time.
 */
#include "device/framepacer.h"

#include <algorithm>

FramePacer::FramePacer(Transmit transmit, QObject *parent)
    : QObject(parent), m_transmit(std::move(transmit))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FramePacer::pump);
}

bool FramePacer::enqueue(const QByteArray &frame, int holdMs)
{
    if (!m_queue.enqueue(frame, holdMs))
        return false;
    pump();
    return true;
}

void FramePacer::clear()
{
    m_queue = FrameQueue();
    m_holding = false;
    m_timer.stop();
}

void FramePacer::schedule(qint64 inMs)
{
    const int ms = int(std::max<qint64>(inMs, 0));
    // An earlier wake-up already set is kept; pump() works out the remaining wait again.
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
        // m_holding is cleared first and the queue tested afterwards, so a frame queued by a slot
        // can go out.
        emit holdEnded(); // may queue a read-all
    }
    if (m_queue.isEmpty())
        return;
    if (now - m_lastSent < MinGapMs) {
        // If the last frame left 7 ms ago, this waits 13 ms.
        schedule(MinGapMs - (now - m_lastSent));
        return;
    }
    if (m_ready && !m_ready()) {
        schedule(MinGapMs);
        return;
    }
    const FrameQueue::Entry entry = m_queue.takeFirst();
    m_lastSent = now;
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
