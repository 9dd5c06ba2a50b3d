// The control panel's cost of the heartbeat's replies when the device did not
// change, on the offscreen platform (the one-second pause inside the
// application set to 0):
//   - processor time to handle a reply identical to the one applied last,
//     with no command sent in between (median reported as median_ms);
//   - growth of resident memory over a day of such replies, one every two
//     seconds: 43,200 (reported as rss_growth_MiB).
//
//   build/bench/bench_heartbeat
//   build/bench/bench_heartbeat --benchmark_filter=Day

#include "bench/median.h"
#include "bench/panelbench.h"
#include "device/devicemodel.h"
#include "panel/lvx_widget.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "resources/resources.h"

#include <QApplication>
#include <QTest>
#include <QUdpSocket>
#include <benchmark/benchmark.h>
#include <ctime>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Resident memory of this process, from /proc/self/statm (pages); 0 when
// unreadable.
double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

using Bench = PanelBench;

// Created in main, after the application object, and gone before it.
std::unique_ptr<Bench> theBench;

Bench &bench()
{
    return *theBench;
}

// The simulator's status reply in its factory state, as the device sends it
// over the network.
QByteArray heartbeatReply()
{
    return DeviceModel().statusFrame(1);
}

void BM_SameHeartbeatReply(benchmark::State &state)
{
    Bench &b = bench();
    const QByteArray frame = heartbeatReply();
    if (!StatusPayload::fromFrame(frame)) {
        state.SkipWithError("the simulator's reply does not decode");
        return;
    }
    // The first time, the reply is applied to the window: its cost is the
    // comparison for the repeats.
    const double first = processSeconds();
    b.reply(frame);
    state.counters["first_apply_ms"] = 1000 * (processSeconds() - first);
    QCoreApplication::processEvents();
    std::vector<double> millis;
    millis.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        const double t0 = processSeconds();
        b.reply(frame);
        millis.push_back(1000 * (processSeconds() - t0));
        // What the reply left for the event loop, outside the measured time.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (!millis.empty())
        state.counters["median_ms"] = median(millis);
}
BENCHMARK(BM_SameHeartbeatReply)->Iterations(5000)->Unit(benchmark::kMillisecond);

// A day of identical replies, each followed by a turn of the event loop as
// between two heartbeats; resident memory is read after a warm-up.
void BM_DayOfSameHeartbeatReplies(benchmark::State &state)
{
    constexpr int WarmUp = 500;
    constexpr int Day = 24 * 60 * 60 / 2;
    Bench &b = bench();
    const QByteArray frame = heartbeatReply();
    for (int k = 0; k < WarmUp; ++k) {
        b.reply(frame);
        QCoreApplication::processEvents();
    }
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        before = residentMiB();
        for (int k = 0; k < Day; ++k) {
            b.reply(frame);
            QCoreApplication::processEvents();
        }
        after = residentMiB();
    }
    state.counters["replies"] = Day;
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_growth_MiB"] = after - before;
}
BENCHMARK(BM_DayOfSameHeartbeatReplies)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWithPanelBench(argc, argv, theBench);
}
