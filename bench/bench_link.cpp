// Throughput of the frame reader on a realistic and on a hostile stream, and
// the cost of encoding one command and decoding one status report.
//
//   build/bench/bench_link            all benchmarks, then the hostile/normal ratio
//   build/bench/bench_link --benchmark_filter=Reader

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

// The same amount of headers with false lengths: impossible ones, and
// plausible ones whose frames never check out.
const Chunked &hostileStream()
{
    static const Chunked c = [] {
        QByteArray all;
        const QByteArray pattern("\xA5\x6C\x00\x04\xA5\x6C\xFF\xFF\xA5\x6C\x14\x00\xAE\xA5\x6C",
                                 15);
        while (all.size() < 4 * 1024 * 1024)
            all += pattern;
        return cutRandomly(all);
    }();
    return c;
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
BENCHMARK(BM_ReaderStatusReports)->Unit(benchmark::kMillisecond);

void BM_ReaderHostile(benchmark::State &state)
{
    const Chunked &c = hostileStream();
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(c));
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes.size());
}
BENCHMARK(BM_ReaderHostile)->Unit(benchmark::kMillisecond);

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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

    // Hostile input must not cost more than three times a normal stream. The
    // two are read by turns, so that a change in load falls on both alike,
    // and each figure is the median processor time of its rounds.
    std::vector<double> normalRounds, hostileRounds;
    for (int round = 0; round < 11; ++round) {
        normalRounds.push_back(cpuSecondsFor(statusStream()));
        hostileRounds.push_back(cpuSecondsFor(hostileStream()));
    }
    const double normal = median(normalRounds) / statusStream().bytes.size();
    const double hostile = median(hostileRounds) / hostileStream().bytes.size();
    const double ratio = hostile / normal;
    std::printf("reader: %.1f MB/s on status reports, %.1f MB/s on hostile input, ratio %.2f "
                "(limit 3)\n",
                1e-6 / normal, 1e-6 / hostile, ratio);
    return ratio <= 3.0 ? 0 : 1;
}
