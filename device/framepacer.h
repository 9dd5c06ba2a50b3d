#pragma once
// The line's pace: at most one frame every MinGapMs (50 a second), from a
// FrameQueue that keeps per window and attribute only the newest pending
// value. After a frame that makes the device load a preset, nothing is sent
// for the loading time.

#include "device/framequeue.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>

class FramePacer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MinGapMs = 20;
    static constexpr int MaxPending = FrameQueue::MaxPending;

    using Transmit = std::function<void(const QByteArray &frame)>;
    // Whether the line can take a frame now (a serial line still writing
    // the previous one cannot).
    using Ready = std::function<bool()>;

    explicit FramePacer(Transmit transmit, QObject *parent = nullptr);

    void setReady(Ready ready) { m_ready = std::move(ready); }

    // Queues one whole frame; `holdMs` pauses sending after it. False when
    // the queue is full (the frame is dropped).
    bool enqueue(const QByteArray &frame, int holdMs = 0);
    int pending() const { return m_queue.size(); }
    // Drops every waiting frame and any hold (the frames were for a device
    // no longer targeted).
    void clear();

signals:
    void transmitted(int code);
    void holdStarted();
    void holdEnded();

private:
    void pump();
    void schedule(qint64 inMs);

    Transmit m_transmit;
    Ready m_ready;
    FrameQueue m_queue;
    QElapsedTimer m_clock;
    qint64 m_lastSent = -MinGapMs;
    qint64 m_holdUntil = 0;
    bool m_holding = false;
    QTimer m_timer;
};
