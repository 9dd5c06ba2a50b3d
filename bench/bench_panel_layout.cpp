// Cost of switching the preview between layout modes: showLayoutMode over the
// 36 codes in button order, on a shown panel with the work area visible, the
// layout requests each switch posts processed within the switch. Runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise; nothing is sent.
//
// Reports the median of one switch, wall-clock (median_ms) and CPU time of
// the thread (median_cpu_ms, steadier on a busy machine), besides the usual
// mean per iteration. The mean is far above the median: a switch between the
// dark and the grey background restyles the preview group box, and Qt then
// repolishes every tile and clock inside it.

#include "panel/lvx_widget.h"
#include "resources/resources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <vector>

namespace
{

const int ModeCodes[] = {1,  2,  3,  4,  5,  6,   7,   8,   9,   10,  11,  12,
                         13, 14, 15, 16, 40, 41,  42,  60,  61,  80,  81,  82,
                         83, 90, 91, 92, 93, 100, 101, 102, 111, 121, 160, 161};

// The panel under test; main() creates it after the application object and
// destroys it before.
LVX_Widget *g_panel = nullptr;

std::unique_ptr<LVX_Widget> makePanel()
{
    LinkEndpoints endpoints;
    endpoints.broadcastAddress = QHostAddress::LocalHost;
    endpoints.localPort = 0;
    auto widget = std::make_unique<LVX_Widget>(nullptr, endpoints);
    widget->showWorkArea(true);
    widget->resize(1600, 900);
    widget->show();
    QCoreApplication::processEvents();
    return widget;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

void BM_ShowLayoutMode(benchmark::State &state)
{
    LVX_Widget *w = g_panel;
    std::vector<double> wall, cpu;
    std::size_t next = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        const int code = ModeCodes[next++ % std::size(ModeCodes)];
        const double cpuStart = threadCpuMs();
        timer.start();
        w->showLayoutMode(code);
        // The layout requests this switch posted; painting is left out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    state.counters["median_ms"] = median(wall);
    state.counters["median_cpu_ms"] = median(cpu);
}
BENCHMARK(BM_ShowLayoutMode)->Unit(benchmark::kMillisecond)->Iterations(36 * 20);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lvInitResources();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::unique_ptr<LVX_Widget> panel = makePanel();
    g_panel = panel.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
