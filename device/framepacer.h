#pragma once
// The queue of frames to the device: at most one frame every MinGapMs (50 a
// second), and per window and attribute only the newest pending value.
//
// A frame that sets a window's attribute (or a device-wide value) replaces
// a pending frame for the same one in its place, unless a frame that also
// touches it (the same colour for all windows, the master UMD switch ...) or
// a frame whose meaning depends on order (work mode, lock, presets, one to
// one, network settings) lies between them; then it goes to the end. A
// read-all goes first and is never queued twice. After a frame that makes
// the device load a preset, nothing is sent for the loading time.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>

class FramePacer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MinGapMs = 20;
    static constexpr int MaxPending = 1024;

    using Transmit = std::function<void(const QByteArray &frame)>;
    // Whether the line can take a frame now (a serial line still writing
    // the previous one cannot).
    using Ready = std::function<bool()>;

    explicit FramePacer(Transmit transmit, QObject *parent = nullptr);

    void setReady(Ready ready) { m_ready = std::move(ready); }

    // Queues one whole frame; `holdMs` pauses sending after it. False when
    // the queue is full (the frame is dropped).
    bool enqueue(const QByteArray &frame, int holdMs = 0);
    int pending() const { return int(m_queue.size()); }

    // Whether nothing is pending for command `code` on `selector` (a window,
    // 0 for all) and nothing was sent for it within the last `settleMs`.
    bool settled(int code, int selector, int settleMs) const;

signals:
    void transmitted(int code);
    void holdStarted();
    void holdEnded();

private:
    struct Entry {
        QByteArray frame;
        int code = 0;
        int group = 0;    // commands that touch the same attribute
        int selector = 0; // window or output; 0 = all or device-wide
        bool ordered = false;
        int holdMs = 0;
    };
    static Entry describe(const QByteArray &frame, int holdMs);
    static bool overlaps(const Entry &a, const Entry &b);

    void pump();
    void schedule(qint64 inMs);

    Transmit m_transmit;
    Ready m_ready;
    QList<Entry> m_queue;
    QElapsedTimer m_clock;
    qint64 m_lastSent = -MinGapMs;
    qint64 m_holdUntil = 0;
    bool m_holding = false;
    QTimer m_timer;
    QHash<int, qint64> m_lastSentFor; // (code << 8 | selector) -> time
};
