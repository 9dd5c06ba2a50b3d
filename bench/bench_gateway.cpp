// lv4420-gateway as a process: TSL label changes in, device frames out, and
// what the gateway costs when nothing happens.
//
// The device is a recording one on 127.0.0.1, on a thread of its own: it
// stamps each frame with the kernel's receive time, applies it to a
// simulated state and answers read-alls, so the gateway's heartbeat runs as
// against a real device.
//
//   BM_TslLabelChanges  1,000 label changes a second for 5 s (v5 over UDP,
//                       cycling through the 16 inputs, each with a tally):
//                       whether the gateway counted every packet, the most
//                       frames the device got in any second, whether each
//                       window's labels arrived in order and ended with the
//                       newest, the gateway's processor use (in all, and per
//                       change). The median of three runs: on a busy machine
//                       a process not scheduled for a few hundred
//                       milliseconds loses datagrams in the kernel.
//   BM_TslUdpLossless   TSL datagrams from one sender at rising rates (half
//                       a second each, 10,000/s up to 400,000/s): the
//                       highest rate at which the gateway counted every one.
//                       Then a flood it cannot keep up with, and one probe
//                       label: whether the probe still reached the device.
//   BM_Idle             10 s with the default heartbeat: processor use.
//   BM_HttpApi          the HTTP API: status requests a second from 16
//                       keep-alive clients; a status request's time (p99 of
//                       200, each on a new connection) while 400 idle and 16
//                       slowloris connections are open; a command (?wait=0)
//                       to its frame on the wire, p99 of 50; the gateway's
//                       resident memory with 1,000 connections opened.
//   BM_Metrics          GET /metrics on its own port, 500 times on one
//                       keep-alive connection: the answer time's p99; and
//                       the gateway's resident memory when idle.

#include "device/devicemodel.h"
#include "gateway/gatewayfixture.h"
#include "gateway/tslpackets.h"
#include "link/frame.h"
#include "protocol/tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QJsonObject>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int ChangesPerSecond = 1000;
constexpr int Seconds = 5;
constexpr int TickMs = 10;
constexpr int Windows = 16;

// A device on 127.0.0.1 answering on a thread of its own.
class RecordingDevice
{
public:
    RecordingDevice()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); // not the gateway's
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
        const timeval step{0, 100000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &step, sizeof(step));
        m_thread = std::thread([this] { run(); });
    }
    ~RecordingDevice()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }

    quint16 port() const { return m_port; }

    struct Received {
        qint64 ns; // kernel receive time
        int code;
        int window;
        QString text;
    };
    std::vector<Received> frames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    QString umdText(int window)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_state.status().windows[size_t(window - 1)].umdText;
    }

private:
    void run()
    {
        char data[2048];
        char control[256];
        while (!m_stop) {
            sockaddr_in from{};
            iovec iov{data, sizeof(data)};
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof(from);
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof(control);
            const ssize_t n = ::recvmsg(m_fd, &msg, 0);
            if (n <= 0)
                continue;
            qint64 ns = 0;
            for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts{};
                    std::memcpy(&ts, CMSG_DATA(c), sizeof(ts));
                    ns = qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
                }
            }
            const QByteArray frame(data, int(n));
            if (!lv::isValidFrame(frame))
                continue;
            Received r{ns, uchar(frame[lv::CodeOffset]), 0, {}};
            if (r.code == lv::CmdUmdText) {
                r.window = uchar(frame[lv::BodyOffset]);
                for (int at = lv::BodyOffset + 8; at + 1 < frame.size() - 3; at += 2)
                    r.text += QChar(ushort(uchar(frame[at]) | (uchar(frame[at + 1]) << 8)));
            }
            QByteArray reply;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_frames.push_back(r);
                if (m_state.apply(frame).reply == DeviceModel::Reply::Status)
                    reply = m_state.statusFrame(1);
            }
            if (!reply.isEmpty())
                ::sendto(m_fd, reply.constData(), size_t(reply.size()), 0,
                         reinterpret_cast<sockaddr *>(&from), sizeof(from));
        }
    }

    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    DeviceModel m_state;
    std::vector<Received> m_frames;
};

// Processor seconds a process has used: the time on a processor of each of
// its threads, in nanoseconds (finer than the clock ticks of /proc/PID/stat).
double cpuSeconds(qint64 pid)
{
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream stat(tasks.filePath(task + QStringLiteral("/schedstat")).toStdString());
        double onCpu = 0;
        if (stat >> onCpu)
            ns += onCpu;
    }
    return ns / 1e9;
}

// Frames in the busiest second (a window starting at each frame).
int busiestSecond(const std::vector<RecordingDevice::Received> &frames)
{
    int most = 0;
    size_t end = 0;
    for (size_t begin = 0; begin < frames.size(); ++begin) {
        while (end < frames.size() && frames[end].ns - frames[begin].ns < 1000000000)
            ++end;
        most = std::max(most, int(end - begin));
    }
    return most;
}

// The gateway against `device` with the LAN's default heartbeat; a start
// that fails is the benchmark's error.
bool startWithLanHeartbeat(benchmark::State &state, gw::Gateway &gateway, RecordingDevice &device)
{
    if (gateway.start(device.port(), {QStringLiteral("--heartbeat-ms"), QStringLiteral("2000")}))
        return true;
    state.SkipWithError("the gateway did not start");
    return false;
}

void BM_TslLabelChanges(benchmark::State &state)
{
    for (auto _ : state) {
        RecordingDevice device;
        gw::Gateway gateway;
        if (!startWithLanHeartbeat(state, gateway, device))
            return;
        const qint64 pid = gateway.process().pid();
        QUdpSocket sender;
        const double cpuBefore = cpuSeconds(pid);
        const auto start = std::chrono::steady_clock::now();
        std::map<int, int> newest; // window -> label number
        int sent = 0;
        for (int tick = 0; tick < Seconds * 1000 / TickMs; ++tick) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(tick * TickMs));
            for (int i = 0; i < ChangesPerSecond * TickMs / 1000; ++i, ++sent) {
                const int input = sent % Windows + 1;
                newest[input] = sent;
                const QByteArray packet =
                    tslpackets::v5({{quint16(input), tslpackets::textTally(sent % 4),
                                     QStringLiteral("L%1").arg(sent)}});
                sender.writeDatagram(packet, QHostAddress::LocalHost, gateway.tslUdpPort());
            }
        }
        const double sendSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The queue drains: every window ends with its newest label.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        const auto allNewest = [&] {
            for (const auto &[window, number] : newest) {
                if (device.umdText(window) != QStringLiteral("L%1").arg(number))
                    return false;
            }
            return true;
        };
        while (!allNewest() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double drainMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count() -
            sendSeconds * 1000;
        const double cpu = cpuSeconds(pid) - cpuBefore;

        const QJsonObject tsl = gw::http(gateway.httpPort(), "GET", "/api/v1/status")
                                    .json()
                                    .value(QLatin1String("tsl"))
                                    .toObject();
        const std::vector<RecordingDevice::Received> frames = device.frames();
        std::map<int, int> last;
        bool inOrder = true;
        int labels = 0;
        for (const RecordingDevice::Received &f : frames) {
            if (f.code != lv::CmdUmdText)
                continue;
            ++labels;
            const int number = f.text.mid(1).toInt();
            inOrder = inOrder && number > (last.count(f.window) ? last[f.window] : -1);
            last[f.window] = number;
        }
        const double span =
            frames.size() > 1 ? double(frames.back().ns - frames.front().ns) / 1e9 : 1.0;
        state.counters["changes_per_s"] = sent / sendSeconds;
        state.counters["changes_sent"] = sent;
        state.counters["packets_counted"] = tsl.value(QLatin1String("udpPackets")).toDouble();
        state.counters["device_frames"] = double(frames.size());
        state.counters["label_frames"] = labels;
        state.counters["device_fps_busiest_second"] = busiestSecond(frames);
        state.counters["device_fps_mean"] = double(frames.size()) / span;
        state.counters["newest_last"] = allNewest() && inOrder ? 1 : 0;
        state.counters["drain_ms"] = drainMs;
        state.counters["gateway_cpu_pct"] = 100.0 * cpu / (sendSeconds + drainMs / 1000);
        // Processor time per change: what the gateway could sustain on one core.
        state.counters["cpu_us_per_change"] = 1e6 * cpu / sent;
        gateway.stop();
    }
}

// The gateway's count of well-formed TSL datagrams, once it has stopped
// rising (at most 3 s).
double settledUdpCount(quint16 httpPort)
{
    const auto count = [httpPort] {
        return gw::http(httpPort, "GET", "/api/v1/status")
            .json()
            .value(QLatin1String("tsl"))
            .toObject()
            .value(QLatin1String("udpPackets"))
            .toDouble();
    };
    double last = count();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double now = count();
        if (now == last)
            break;
        last = now;
    }
    return last;
}

void BM_TslUdpLossless(benchmark::State &state)
{
    for (auto _ : state) {
        RecordingDevice device;
        gw::Gateway gateway;
        if (!startWithLanHeartbeat(state, gateway, device))
            return;
        QUdpSocket sender;
        const auto send = [&](int number) {
            const QByteArray packet =
                tslpackets::v5({{quint16(number % 8 + 1), tslpackets::textTally(number % 4),
                                 QStringLiteral("R%1").arg(number)}});
            sender.writeDatagram(packet, QHostAddress::LocalHost, gateway.tslUdpPort());
        };
        double lossless = 0;
        int number = 0;
        for (const int rate : {10000, 20000, 50000, 100000, 200000, 400000}) {
            const double before = settledUdpCount(gateway.httpPort());
            const int perTick = rate / 1000; // one tick a millisecond, half a second
            const auto start = std::chrono::steady_clock::now();
            for (int tick = 0; tick < 500; ++tick) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(tick));
                for (int i = 0; i < perTick; ++i)
                    send(number++);
            }
            const double sent = 500.0 * perTick;
            if (settledUdpCount(gateway.httpPort()) - before < sent)
                break;
            lossless = rate;
        }
        // Far more at once than the socket holds, then the probe.
        for (int i = 0; i < 20000; ++i)
            send(number++);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sender.writeDatagram(
            tslpackets::v5({{16, tslpackets::textTally(1), QStringLiteral("PROBE")}}),
            QHostAddress::LocalHost, gateway.tslUdpPort());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (device.umdText(16) != QStringLiteral("PROBE") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.counters["lossless_per_s"] = lossless;
        state.counters["deaf_after"] = device.umdText(16) == QStringLiteral("PROBE") ? 0 : 1;
        gateway.stop();
    }
}

void BM_Idle(benchmark::State &state)
{
    for (auto _ : state) {
        RecordingDevice device;
        gw::Gateway gateway;
        if (!startWithLanHeartbeat(state, gateway, device))
            return;
        const qint64 pid = gateway.process().pid();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double before = cpuSeconds(pid);
        constexpr int IdleSeconds = 10;
        std::this_thread::sleep_for(std::chrono::seconds(IdleSeconds));
        const double cpu = cpuSeconds(pid) - before;
        int reads = 0;
        for (const RecordingDevice::Received &f : device.frames())
            reads += f.code == lv::CmdReadAll ? 1 : 0;
        state.counters["idle_cpu_pct"] = 100.0 * cpu / IdleSeconds;
        state.counters["heartbeat_reads"] = reads;
        gateway.stop();
    }
}

// A blocking TCP connection to 127.0.0.1:`port`; -1 when refused.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `request` and reads one whole answer (its header and a body of
// Content-Length bytes); false when the connection failed.
bool roundTrip(int fd, const std::string &request)
{
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return false;
    std::string in;
    char buf[16384];
    size_t need = std::string::npos;
    while (need == std::string::npos || in.size() < need) {
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            return false;
        in.append(buf, size_t(n));
        const size_t end = in.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
            const size_t at = in.find("Content-Length: ");
            if (at == std::string::npos || at > end)
                return false;
            need = end + 4 + std::stoul(in.substr(at + 16));
        }
    }
    return in.compare(0, 12, "HTTP/1.1 200") == 0 || in.compare(0, 12, "HTTP/1.1 202") == 0;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

qint64 realtimeNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double residentMiB(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return -1;
}

void BM_HttpApi(benchmark::State &state)
{
    // 1,000 connections and more: as many descriptors as this process may have.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    for (auto _ : state) {
        RecordingDevice device;
        gw::Gateway gateway;
        if (!startWithLanHeartbeat(state, gateway, device))
            return;
        const quint16 port = gateway.httpPort();
        const std::string status = "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

        // 16 keep-alive clients for 2 s.
        std::atomic<int> answered{0};
        {
            std::vector<std::thread> clients;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            for (int c = 0; c < 16; ++c) {
                clients.emplace_back([&] {
                    const int fd = connectTo(port);
                    while (fd >= 0 && std::chrono::steady_clock::now() < until &&
                           roundTrip(fd, status))
                        ++answered;
                    if (fd >= 0)
                        ::close(fd);
                });
            }
            for (std::thread &t : clients)
                t.join();
        }
        state.counters["status_per_s"] = answered / 2.0;

        // 400 idle and 16 slowloris connections, then status requests.
        std::vector<int> idle, slow;
        for (int i = 0; i < 400; ++i)
            idle.push_back(connectTo(port));
        for (int i = 0; i < 16; ++i) {
            slow.push_back(connectTo(port));
            ::send(slow.back(), "GET /api/v1/status HTTP/1.1\r\nX: ", 32, MSG_NOSIGNAL);
        }
        std::atomic<bool> stopSlow{false};
        std::thread dripper([&] {
            while (!stopSlow) {
                for (const int fd : slow)
                    ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                for (int i = 0; i < 50 && !stopSlow; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        std::vector<double> times;
        const std::string once =
            "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        for (int i = 0; i < 200; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            const int fd = connectTo(port);
            const bool ok = fd >= 0 && roundTrip(fd, once);
            if (fd >= 0)
                ::close(fd);
            times.push_back(ok ? std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - t0)
                                     .count()
                               : 1e9);
        }
        stopSlow = true;
        dripper.join();
        for (const int fd : idle)
            ::close(fd);
        for (const int fd : slow)
            ::close(fd);
        state.counters["status_p99_ms_crowded"] = percentile(times, 0.99);

        // A command to its frame on the wire, the queue empty each time.
        std::vector<double> wire;
        const int fd = connectTo(port);
        for (int i = 0; i < 50 && fd >= 0; ++i) {
            const std::string body =
                std::string(R"({"command":"layout","args":[")") + (i % 2 ? "40" : "42") + "\"]}";
            const std::string post =
                "POST /api/v1/command?wait=0 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                "application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body;
            const qint64 t0 = realtimeNs();
            if (!roundTrip(fd, post))
                break;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            qint64 at = 0;
            while (at == 0 && std::chrono::steady_clock::now() < deadline) {
                for (const RecordingDevice::Received &f : device.frames()) {
                    if (f.code == lv::CmdLayoutMode && f.ns >= t0) {
                        at = f.ns;
                        break;
                    }
                }
                if (at == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            wire.push_back(at == 0 ? 1e9 : double(at - t0) / 1e6);
            // Past the pacing gap and the read-back before the next one.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (fd >= 0)
            ::close(fd);
        state.counters["command_to_wire_p99_ms"] = percentile(wire, 0.99);

        // Memory with 1,000 connections opened (the gateway keeps its bound).
        std::vector<int> many;
        for (int i = 0; i < 1000; ++i)
            many.push_back(connectTo(port));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        state.counters["rss_MiB_1000_connections"] = residentMiB(gateway.process().pid());
        for (const int c : many) {
            if (c >= 0)
                ::close(c);
        }
        gateway.stop();
    }
}

void BM_Metrics(benchmark::State &state)
{
    for (auto _ : state) {
        RecordingDevice device;
        gw::Gateway gateway;
        if (!gateway.start(device.port(),
                           {QStringLiteral("--heartbeat-ms"), QStringLiteral("2000"),
                            QStringLiteral("--metrics"), QStringLiteral("127.0.0.1:0")})) {
            state.SkipWithError("the gateway did not start");
            return;
        }
        const quint16 port = quint16(gateway.process()
                                         .lineAfter(QStringLiteral("metrics on "))
                                         .section(QLatin1Char(':'), 1)
                                         .section(QLatin1Char(' '), 0, 0)
                                         .toUInt());
        const std::string get = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::vector<double> times;
        const int fd = connectTo(port);
        for (int i = 0; i < 500 && fd >= 0; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            if (!roundTrip(fd, get))
                break;
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
        }
        if (fd >= 0)
            ::close(fd);
        state.counters["metrics_p99_ms"] = times.size() == 500 ? percentile(times, 0.99) : 1e9;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        state.counters["idle_rss_MiB"] = residentMiB(gateway.process().pid());
        gateway.stop();
    }
}

BENCHMARK(BM_TslLabelChanges)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TslUdpLossless)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Idle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpApi)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Metrics)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
