// The router protocol servers, in this process on 127.0.0.1: the gateway's
// parts against a recording device (FakeDevice), Videohub clients on real
// sockets, everything on one event loop as in the gateway.
//
//   BM_VideohubRouteToWire  100 routes, one at a time with the frame queue
//                           idle: from the block's write to the route's frame
//                           at the device; p50 and p99 (goal: p99 <= 5 ms).
//   BM_Salvo16              a block of 16 routes: from its write to the
//                           device's reply that shows them all (goal: 16 x
//                           20 ms of pacing and one answer).
//   BM_FanOut16             16 clients; a route made on the device itself:
//                           from the reply that shows it to the last client's
//                           routing block (goal: within 10 ms).

#include "median.h"
#include "protocol/frames.h"
#include "protocol/tables.h"
#include "support/fakedevice.h"
#include "tools/gateway/gateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace
{

constexpr int RouteCode = 0x34;

// Runs the event loop until `done` holds or `ms` pass.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void idleFor(int ms)
{
    QElapsedTimer t;
    t.start();
    waitUntil([&] { return t.elapsed() >= ms; }, ms + 100);
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A Videohub client that notes when each routing line arrived.
class Client
{
public:
    explicit Client(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] {
            m_text += m_socket.readAll();
            if (m_text.contains("END PRELUDE:"))
                m_ready = true;
            for (int at = int(m_text.indexOf("VIDEO OUTPUT ROUTING:\n")); at >= 0;
                 at = int(m_text.indexOf("VIDEO OUTPUT ROUTING:\n"))) {
                const int end = int(m_text.indexOf("\n\n", at));
                if (end < 0)
                    break;
                m_routing += m_text.mid(at, end - at);
                m_text.remove(0, end + 2);
                m_lastRouting.restart();
            }
        });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool ready() const { return m_ready; }
    bool saw(const QByteArray &line) const { return m_routing.contains("\n" + line); }
    void send(const QByteArray &text) { m_socket.write(text); }
    void clear() { m_routing.clear(); }

private:
    QTcpSocket m_socket;
    QByteArray m_text;
    QByteArray m_routing;
    QElapsedTimer m_lastRouting;
    bool m_ready = false;
};

// The gateway with a Videohub server against a recording device.
struct Rig {
    FakeDevice device;
    std::unique_ptr<Gateway> gateway;
    quint16 port = 0;

    // `heartbeatMs`: 2000 is the LAN's; shorter where a figure waits for one.
    bool start(benchmark::State &state, int heartbeatMs = 2000)
    {
        GatewayOptions o;
        o.device = QHostAddress(QHostAddress::LocalHost);
        o.devicePort = device.port();
        o.localPort = 0;
        o.localPortChosen = true;
        o.heartbeatMs = heartbeatMs;
        o.http = ListenAddress{QHostAddress(QHostAddress::LocalHost), 0};
        port = freePort();
        o.videohub = ListenAddress{QHostAddress(QHostAddress::LocalHost), port};
        gateway = std::make_unique<Gateway>(o);
        const QString error = gateway->start();
        if (!error.isEmpty()) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return false;
        }
        // Online once the device has answered.
        int replies = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&device, &FakeDevice::frameReceived, &device,
                             [&replies](const QByteArray &) { ++replies; });
        const bool online = waitUntil([&] { return replies >= 1; }, 3000);
        QObject::disconnect(counting);
        if (!online) {
            state.SkipWithError("the gateway did not read the device");
            return false;
        }
        idleFor(300);
        return true;
    }
};

bool connectAll(std::vector<std::unique_ptr<Client>> &clients, quint16 port, int count)
{
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<Client>(port));
    return waitUntil(
        [&] {
            return std::all_of(clients.begin(), clients.end(),
                               [](const std::unique_ptr<Client> &c) { return c->ready(); });
        },
        3000);
}

void BM_VideohubRouteToWire(benchmark::State &state)
{
    for (auto _ : state) {
        Rig rig;
        // No heartbeat: its read-alls would take the queue's turn now and then.
        if (!rig.start(state, 0))
            return;
        std::vector<std::unique_ptr<Client>> clients;
        if (!connectAll(clients, rig.port, 1)) {
            state.SkipWithError("no prelude");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        qint64 arrived = -1;
        QObject::connect(&rig.device, &FakeDevice::frameReceived, &rig.device,
                         [&](const QByteArray &frame) {
                             if (uchar(frame[lv::CodeOffset]) == RouteCode)
                                 arrived = clock.nsecsElapsed();
                         });
        std::vector<double> ms;
        for (int i = 0; i < 100; ++i) {
            arrived = -1;
            const qint64 sent = clock.nsecsElapsed();
            clients[0]->send(QByteArray("VIDEO OUTPUT ROUTING:\n3 ") + QByteArray::number(i % 16) +
                             "\n\n");
            if (!waitUntil([&] { return arrived >= 0; }, 2000)) {
                state.SkipWithError("a route did not reach the device");
                return;
            }
            ms.push_back(double(arrived - sent) / 1e6);
            idleFor(100); // the read-back and the queue idle again
        }
        std::sort(ms.begin(), ms.end());
        state.counters["p50_ms"] = median(ms);
        state.counters["p99_ms"] = ms[size_t(double(ms.size()) * 0.99)];
    }
}

void BM_Salvo16(benchmark::State &state)
{
    for (auto _ : state) {
        Rig rig;
        if (!rig.start(state))
            return;
        std::vector<std::unique_ptr<Client>> clients;
        if (!connectAll(clients, rig.port, 1)) {
            state.SkipWithError("no prelude");
            return;
        }
        QByteArray block("VIDEO OUTPUT ROUTING:\n");
        for (int o = 0; o < 16; ++o)
            block += QByteArray::number(o) + ' ' + QByteArray::number(15 - o) + '\n';
        // Shown: a read-all answered after the 16th route arrived.
        int routes = 0;
        bool shown = false;
        QObject::connect(&rig.device, &FakeDevice::frameReceived, &rig.device,
                         [&](const QByteArray &frame) {
                             const int code = uchar(frame[lv::CodeOffset]);
                             routes += code == RouteCode;
                             shown = shown || (routes == 16 && code == lv::CmdReadAll);
                         });
        QElapsedTimer t;
        t.start();
        clients[0]->send(block + '\n');
        if (!waitUntil([&] { return shown; }, 5000)) {
            state.SkipWithError("the salvo was not shown");
            return;
        }
        state.counters["salvo_ms"] = double(t.nsecsElapsed()) / 1e6;
    }
}

void BM_FanOut16(benchmark::State &state)
{
    for (auto _ : state) {
        Rig rig;
        if (!rig.start(state, 200))
            return;
        std::vector<std::unique_ptr<Client>> clients;
        if (!connectAll(clients, rig.port, 16)) {
            state.SkipWithError("no prelude");
            return;
        }
        std::vector<double> ms;
        for (int i = 0; i < 10; ++i) {
            const int input = i % 2 == 0 ? 12 : 13;
            for (auto &c : clients)
                c->clear();
            // Made on the device: the next heartbeat's reply shows it.
            rig.device.state().apply(lv::frames::windowSource(lv::FrameTarget{}, input + 1, 6));
            QElapsedTimer t;
            qint64 replied = -1;
            const QMetaObject::Connection c = QObject::connect(
                &rig.device, &FakeDevice::frameReceived, &rig.device, [&](const QByteArray &f) {
                    if (replied < 0 && uchar(f[lv::CodeOffset]) == lv::CmdReadAll) {
                        t.start();
                        replied = 0;
                    }
                });
            const QByteArray line = "5 " + QByteArray::number(input);
            const bool all = waitUntil(
                [&] {
                    return std::all_of(
                        clients.begin(), clients.end(),
                        [&](const std::unique_ptr<Client> &x) { return x->saw(line); });
                },
                3000);
            QObject::disconnect(c);
            if (!all || replied < 0) {
                state.SkipWithError("a client did not see the route");
                return;
            }
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        state.counters["fanout_p50_ms"] = median(ms);
        state.counters["fanout_max_ms"] = ms.back();
    }
}

BENCHMARK(BM_VideohubRouteToWire)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Salvo16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FanOut16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
