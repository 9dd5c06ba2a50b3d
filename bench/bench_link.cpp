// Throughput of the frame reader on a realistic and on a hostile stream, and
// the cost of encoding one command and decoding one status report.
//
//   build/bench/bench_link            all benchmarks, then the hostile/normal ratio
//   build/bench/bench_link --benchmark_filter=Reader

#include "bench/median.h"
#include "link/frame.h"
#include "link/framereader.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{

struct Chunked {
    QByteArray bytes;
    QVector<int> cuts; // chunk ends
};

StatusPayload sampleStatus()
{
    StatusPayload s;
    s.layoutModeCode = 160;
    for (int n = 0; n < 16; ++n) {
        s.windows[size_t(n)].source = quint8(n + 1);
        s.windows[size_t(n)].umd = true;
        s.windows[size_t(n)].umdText = QString("SDI %1").arg(n + 1);
        s.switcherSource[size_t(n)] = quint8(n + 1);
    }
    s.deviceName = "QUAD SPLIT";
    return s;
}

Chunked cutRandomly(QByteArray bytes)
{
    Chunked c{std::move(bytes), {}};
    QRandomGenerator rng(7);
    for (int pos = 0; pos < c.bytes.size();) {
        pos = std::min<int>(int(c.bytes.size()), pos + 1 + int(rng.bounded(1500)));
        c.cuts << pos;
    }
    return c;
}

// About 4 MB of status reports, cut into random chunks of 1 to 1500 bytes.
const Chunked &statusStream()
{
    static const Chunked c = [] {
        const QByteArray report = sampleStatus().toFrame(1);
        QByteArray all;
        while (all.size() < 4 * 1024 * 1024)
            all += report;
        return cutRandomly(all);
    }();
    return c;
}

// The same amount of hostile input, in several kinds, each one period
// repeated: headers with false lengths (impossible ones, and plausible ones
// whose frames never check out); a plausible header every 4 bytes, the most
// unfinished frames at once; the same with ends in falling order; and
// nothing but header bytes.
struct HostileKind {
    const char *name;
    QByteArray period;
};

QByteArray fallingEnds()
{
    // Headers 4 bytes apart whose lengths fall by 8: each frame would end
    // before the one begun just ahead of it.
    QByteArray period;
    for (int length = lv::MaxFrameSize; length >= 40; length -= 8)
        period += QByteArray("\xA5\x6C", 2) + char(length & 0xFF) + char(length >> 8);
    return period;
}

const std::vector<HostileKind> &hostileKinds()
{
    static const std::vector<HostileKind> kinds = {
        {"false lengths",
         QByteArray("\xA5\x6C\x00\x04\xA5\x6C\xFF\xFF\xA5\x6C\x14\x00\xAE\xA5\x6C", 15)},
        {"plausible header every 4 bytes", QByteArray("\xA5\x6C\x00\x04", 4)},
        {"falling ends", fallingEnds()},
        {"header bytes only", QByteArray("\xA5\x6C", 2)},
    };
    return kinds;
}

const Chunked &hostileStream(size_t kind)
{
    static std::vector<Chunked> streams = [] {
        std::vector<Chunked> all;
        for (const HostileKind &k : hostileKinds()) {
            QByteArray bytes;
            while (bytes.size() < 4 * 1024 * 1024)
                bytes += k.period;
            all.push_back(cutRandomly(bytes));
        }
        return all;
    }();
    return streams[kind];
}

int readAll(const Chunked &c)
{
    FrameReader reader;
    int frames = 0;
    int from = 0;
    for (int cut : c.cuts) {
        reader.collect(c.bytes.constData() + from, cut - from,
                       [&](const QByteArray &) { ++frames; });
        from = cut;
    }
    return frames;
}

void BM_ReaderStatusReports(benchmark::State &state)
{
    const Chunked &c = statusStream();
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(c));
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes.size());
}
// Repeated, so that the figures are medians: a busy machine moves single runs.
BENCHMARK(BM_ReaderStatusReports)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ReaderHostile(benchmark::State &state)
{
    const size_t kind = size_t(state.range(0));
    const Chunked &c = hostileStream(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(c));
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes.size());
    state.SetLabel(hostileKinds()[kind].name);
}
BENCHMARK(BM_ReaderHostile)
    ->DenseRange(0, int(hostileKinds().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

void BM_PackFrame(benchmark::State &state)
{
    uchar buf[lv::OutFrameCapacity] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(packFrame(buf, 0xA1, 0xFF, 1, 0x34, 3, 5));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PackFrame);

// One whole encoder call: frame, debug line (to a handler that drops it) and
// hand-over to the transport.
void BM_EncodeCommand(benchmark::State &state)
{
    LinkEndpoints ep;
    ep.localPort = 0;
    LVX4420_workdata work(nullptr, ep);
    work.setTarget("127.0.0.1", 0xA1, 0xFF);
    int frames = 0;
    work.setFrameSink([&](uchar, const QByteArray &) { ++frames; });
    for (auto _ : state)
        work.sendWindowSource(1, 3, 5);
    benchmark::DoNotOptimize(frames);
}
BENCHMARK(BM_EncodeCommand);

void BM_DecodeStatus(benchmark::State &state)
{
    const QByteArray frame = sampleStatus().toFrame(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(StatusPayload::fromFrame(frame));
}
BENCHMARK(BM_DecodeStatus);

// Processor time of one whole read, so that other programs on a loaded
// machine count less than they would on the wall clock.
double cpuSecondsFor(const Chunked &c)
{
    const std::clock_t t0 = std::clock();
    benchmark::DoNotOptimize(readAll(c));
    return double(std::clock() - t0) / CLOCKS_PER_SEC;
}

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Each figure is the median processor time of 11 rounds; the streams are
    // read by turns, so that a change in load falls on all alike. The reader
    // must keep up with twice a gigabit line (250 MB/s) on every kind of
    // hostile input, and hostile input must not cost more than three times
    // a normal stream.
    const size_t kinds = hostileKinds().size();
    std::vector<double> normalRounds;
    std::vector<std::vector<double>> hostileRounds(kinds);
    for (int round = 0; round < 11; ++round) {
        normalRounds.push_back(cpuSecondsFor(statusStream()));
        for (size_t k = 0; k < kinds; ++k)
            hostileRounds[k].push_back(cpuSecondsFor(hostileStream(k)));
    }
    const double normal = statusStream().bytes.size() / median(normalRounds) / 1e6;
    std::printf("reader: %.1f MB/s on status reports (goal 500)\n", normal);
    double slowest = normal;
    for (size_t k = 0; k < kinds; ++k) {
        const double hostile = hostileStream(k).bytes.size() / median(hostileRounds[k]) / 1e6;
        std::printf("reader: %.1f MB/s on hostile input, %s (goal 250)\n", hostile,
                    hostileKinds()[k].name);
        slowest = std::min(slowest, hostile);
    }
    const double ratio = normal / slowest;
    std::printf("reader: the slowest hostile input is %.2f times slower (limit 3)\n", ratio);
    return ratio <= 3.0 ? 0 : 1;
}
