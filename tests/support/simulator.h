#pragma once
// lv4420-sim as a child process, for the tests that need the real device
// simulator: start it, stop it answering (SIGSTOP) and resume it, kill it,
// start it again on the same port, and read its state straight from it.

#include "protocol/statuspayload.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

class SimProcess
{
public:
    // `program`: the simulator's path (the tests get it as SIM_PATH).
    explicit SimProcess(const QString &program);
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Starts it and waits for its "listening on" line (and "serial on" line
    // with --serial), reading the port and the pty path. Runs `prefix` (for
    // example "ip netns exec NS") before it when given.
    bool start(const QStringList &arguments, const QStringList &prefix = {});
    // On 127.0.0.1 at a free port.
    bool startOnLoopback();
    // Starts it again, on the port it had, with the arguments it had: the
    // device restarted (in its factory state).
    bool restart();
    // SIGTERM and a clean exit.
    bool stop();
    // SIGKILL: the device vanishes at once.
    void kill();
    // SIGSTOP and SIGCONT: the device stops answering, then answers again.
    void pause();
    void resume();
    bool running() const { return m_process.state() == QProcess::Running; }

    quint16 port() const { return m_port; }
    QString ptyPath() const { return m_pty; }
    QByteArray output() const { return m_output; }

    // The simulator's state, read with one read-all over UDP from a socket of
    // its own (a few tries, 3 s at most); nullopt when it does not answer.
    std::optional<StatusPayload> state() const;

private:
    QString m_program;
    QStringList m_arguments;
    QStringList m_prefix;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_pty;
    QByteArray m_output;
};
