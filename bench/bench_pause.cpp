// Processor time the control panel uses during its one-second pause
// (waitProcessingEvents) with nothing arriving: the pause must sleep, not
// spin. The panel is shown, so its clocks tick as in use.
//
//   build/bench/bench_pause

#include "panel/lvx_widget.h"
#include "resources/resources.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <ctime>

namespace
{

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void BM_PauseCpu(benchmark::State &state)
{
    LinkEndpoints endpoints;
    endpoints.broadcastAddress = QHostAddress(QHostAddress::LocalHost);
    endpoints.localPort = 0;
    LVX_Widget panel(nullptr, endpoints);
    panel.show();
    panel.waitProcessingEvents(200); // first paint and settling
    double cpu = 0;
    for (auto _ : state) {
        const double t0 = processSeconds();
        panel.waitProcessingEvents(1000);
        cpu += processSeconds() - t0;
    }
    state.counters["cpu_ms"] = 1000 * cpu / double(state.iterations());
}
BENCHMARK(BM_PauseCpu)->Iterations(3)->Unit(benchmark::kMillisecond);

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(dropMessages);
    QApplication app(argc, argv);
    lvInitResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
