#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

class LVX4420_workdata;

// Whether the chosen device still answers. While a device is watched, a
// read-all goes out every heartbeat interval (never a second one while one
// is unanswered, none while paused); a read-all without an answer within the
// answer time counts as a miss. The first miss makes the link stale, the
// third in a row offline; any answer makes it online again.
//
// It knows no widgets: the panel shows what it says, and a headless service
// can use it the same way.
class LinkMonitor : public QObject
{
    Q_OBJECT

public:
    enum class State { None, Online, Stale, Offline };

    static constexpr int LanHeartbeatMs = 2000;
    static constexpr int SerialHeartbeatMs = 5000; // one reply takes ~0.8 s at 9600 baud
    static constexpr int LanAnswerMs = 1000;
    static constexpr int SerialAnswerMs = 2500;
    static constexpr int OfflineMisses = 3;
    // The longest heartbeat interval a program takes (an hour).
    static constexpr int MaxHeartbeatMs = 3600000;

    // Watches the device `link` sends to; read-alls and answers are seen
    // through the link's signals, whoever sent the request.
    explicit LinkMonitor(LVX4420_workdata *link, QObject *parent = nullptr);

    // Milliseconds between heartbeats: a negative value takes the default of
    // the medium (LAN or serial line), 0 turns the heartbeat off.
    void setHeartbeatInterval(int milliseconds);
    int heartbeatInterval() const;
    int answerTime() const;

    // Starts watching the device the link targets, over the interface
    // `cInterface` (0 = serial line). The device has just answered (it was
    // listed): online.
    void watch(uchar cInterface);
    // Commands now go over another link (`cInterface`): the device is read
    // over it at once, and the state follows its answer.
    void moveTo(uchar cInterface);
    // No heartbeat while paused (a preset loading); misses still count.
    void setPaused(bool paused);

    State state() const { return m_state; }
    bool isWatching() const { return m_watching; }
    // Milliseconds since the last answer; -1 before the first.
    qint64 sinceLastAnswer() const;
    // Wall-clock time the link went offline (valid while offline).
    QTime offlineSince() const { return m_offlineSince; }
    // Whether the last answer closed a read-all the heartbeat sent.
    bool lastAnswerWasHeartbeat() const { return m_lastAnswerWasHeartbeat; }

    static QString stateName(State state);

signals:
    void stateChanged(LinkMonitor::State state);
    // An unanswered read-all was counted (the text of a stale link changes).
    void missed(int inARow);

private:
    void beat();
    // Sends a read-all whose answer counts as the heartbeat's.
    void sendHeartbeat();
    void restartHeartbeat();
    void readAllSent();
    void answered();
    void answerOverdue();
    void setState(State state);

    LVX4420_workdata *m_link;
    QTimer m_heartbeat;
    QTimer m_answerTimer;
    QElapsedTimer m_sinceAnswer;
    QTime m_offlineSince;
    State m_state = State::None;
    int m_intervalOption = -1;
    int m_misses = 0;
    uchar m_interface = 1;
    bool m_watching = false;
    bool m_paused = false;
    bool m_outstanding = false;
    bool m_outstandingIsHeartbeat = false;
    bool m_sendingHeartbeat = false;
    bool m_lastAnswerWasHeartbeat = false;
};
