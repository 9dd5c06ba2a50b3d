#pragma once
// The gateway's test fixture: lv4420-sim and lv4420-gateway as processes on
// 127.0.0.1, HTTP requests and an event feed over real TCP connections, the
// device's state read straight from it, and lv4420ctl runs.

#include "support/process.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QUdpSocket>
#include <atomic>
#include <functional>
#include <thread>

namespace gw
{

// A program started as a child process whose stdout is read line by line.
class Process
{
public:
    ~Process();
    // Starts `program` and waits until its output holds every line prefix in
    // `waitFor` (10 s at most).
    bool start(const QString &program, const QStringList &arguments, const QStringList &waitFor);
    // SIGTERM, then the exit code (-1 when it had to be killed).
    int stop();
    // Waits for the process to end by itself; its exit code, or -1.
    int finish();
    // The rest of the first output line that starts with `prefix`.
    QString lineAfter(const QString &prefix) const;
    QByteArray output();
    QByteArray errors();
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QByteArray m_out;
};

// lv4420-gateway against a device on 127.0.0.1:`devicePort`, with its HTTP
// and TSL ports chosen by the system and a 200 ms heartbeat; `extra` adds or
// overrides options. start() waits for the link to come online unless the
// device is not expected to answer.
class Gateway
{
public:
    bool start(quint16 devicePort, const QStringList &extra = {}, bool waitOnline = true);
    // With these options only (a serial line, for example).
    bool startWith(const QStringList &options, bool waitOnline = true);
    int stop() { return m_process.stop(); }
    Process &process() { return m_process; }
    quint16 httpPort() const { return m_http; }
    quint16 tslUdpPort() const { return m_udp; }
    quint16 tslTcpPort() const { return m_tcp; }

private:
    Process m_process;
    quint16 m_http = 0;
    quint16 m_udp = 0;
    quint16 m_tcp = 0;
};

struct HttpReply {
    int status = 0; // 0: no answer
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QJsonObject json() const;
    QByteArray header(const QByteArray &name) const;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// One request over its own connection (Host: 127.0.0.1:port, Connection:
// close); waits at most 10 s for the whole answer.
HttpReply http(quint16 port, const QByteArray &method, const QByteArray &path,
               const QByteArray &body = {}, const Headers &headers = {});
// A command as the API takes it, with Content-Type application/json.
HttpReply command(quint16 port, const QByteArray &json, const Headers &headers = {});

// A client of GET /api/v1/events: reads the chunked stream as it arrives.
class EventFeed
{
public:
    struct Event {
        QByteArray name;
        QJsonObject data;
    };

    // Sends the request; the response status is known once headers arrive.
    void open(quint16 port);
    // Opens the feed and waits (at most `ms`) until it is listening: the
    // gateway sends every new feed a "link" event once it has registered it,
    // so anything done after this returns true is seen by the feed.
    bool listen(quint16 port, int ms = 10000);
    int status() const { return m_status; }
    const QList<Event> &events() const { return m_events; }
    // Whether an event named `name` whose data satisfies `test` has arrived
    // (from event number `from` on).
    bool has(const QByteArray &name, const std::function<bool(const QJsonObject &)> &test,
             int from = 0) const;
    QTcpSocket &socket() { return m_socket; }

private:
    void read();

    QTcpSocket m_socket;
    QByteArray m_raw;  // undecoded bytes
    QByteArray m_text; // decoded stream text
    bool m_headersDone = false;
    int m_status = 0;
    QList<Event> m_events;
};

// The device's state read from the simulator on 127.0.0.1:`port` with a
// read-all of the test's own, as lv4420ctl status prints it; empty when it
// does not answer within 2 s.
QJsonObject deviceState(quint16 port);

using CtlResult = ProcessResult;
// lv4420ctl against the simulator on 127.0.0.1:`port`, from a free local port.
CtlResult ctl(quint16 port, const QStringList &arguments);

// A UDP datagram to 127.0.0.1:`port`.
void sendDatagram(quint16 port, const QByteArray &bytes);

// A cable between the gateway and a device on loopback that can be cut:
// datagrams to port() go to the device, the device's answers go back to
// whoever sent last; while cut, both ways are dropped. It runs on a thread
// of its own, so it carries traffic while the test waits without an event
// loop.
class UdpRelay
{
public:
    UdpRelay() = default;
    UdpRelay(const UdpRelay &) = delete;
    UdpRelay &operator=(const UdpRelay &) = delete;
    ~UdpRelay();

    bool start(quint16 devicePort);
    quint16 port() const { return m_port; }
    void setCut(bool cut) { m_cut = cut; }

private:
    void run();

    int m_front = -1;
    int m_back = -1;
    quint16 m_port = 0;
    quint16 m_device = 0;
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace gw
