// Start-up of the control panel against a bare window, each as a process of
// its own, measured side by side: build the window, show it, wait for its
// first paint, quit. A round starts one of each, in alternating order; the
// figures are the medians over the rounds of wall time (spawn to exit), of
// processor time and of peak resident memory.
//
//   build/bench/bench_startup                    the comparison
//   build/bench/bench_startup --child panel|bare one start-up (used by the above)

#include "app/startup.h"
#include "panel/lvx_widget.h"
#include "resources/resources.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace
{

// Quits the application once the watched window has been painted.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }
    bool seen = false;
};

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

int runChild(int argc, char **argv, const char *kind)
{
    qInstallMessageHandler(dropMessages);
    QApplication app(argc, argv);
    FirstPaint painted;
    if (std::strcmp(kind, "bare") == 0) {
        QWidget window;
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.resize(1600, 812);
        window.installEventFilter(&painted);
        window.show();
        QApplication::exec();
        return painted.seen ? 0 : 1;
    }
    // As lv4420-panel starts, but with endpoints that keep to loopback.
    LinkEndpoints endpoints;
    endpoints.broadcastAddress = QHostAddress(QHostAddress::LocalHost);
    endpoints.localPort = 0;
    lvInitResources();
    const std::unique_ptr<LVX_Widget> panel = startControlPanel(endpoints);
    panel->installEventFilter(&painted);
    panel->show();
    QApplication::exec();
    return painted.seen ? 0 : 1;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the process
    double peakMiB = 0;
};

std::string self;

Run spawnChild(const char *kind, bool &failed)
{
    std::vector<char *> args = {const_cast<char *>(self.c_str()), const_cast<char *>("--child"),
                                const_cast<char *>(kind), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, args.data(), environ) != 0) {
        failed = true;
        return {};
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failed = true;
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    run.peakMiB = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

void BM_Startup(benchmark::State &state)
{
    std::vector<double> panelTime, bareTime, panelCpu, bareCpu, panelPeak, barePeak;
    bool failed = false;
    bool panelFirst = false;
    for (auto _ : state) {
        panelFirst = !panelFirst;
        for (int k = 0; k < 2; ++k) {
            const bool panel = (k == 0) == panelFirst;
            const Run run = spawnChild(panel ? "panel" : "bare", failed);
            state.SetIterationTime(panel ? run.seconds : 0.0);
            (panel ? panelTime : bareTime).push_back(run.seconds);
            (panel ? panelCpu : bareCpu).push_back(run.cpuSeconds);
            (panel ? panelPeak : barePeak).push_back(run.peakMiB);
        }
    }
    if (failed) {
        state.SkipWithError("a start-up process failed");
        return;
    }
    state.counters["panel_ms"] = 1000 * median(panelTime);
    state.counters["bare_ms"] = 1000 * median(bareTime);
    state.counters["time_ratio"] = median(panelTime) / median(bareTime);
    // Processor time: the same comparison, less sensitive to a busy machine.
    state.counters["panel_cpu_ms"] = 1000 * median(panelCpu);
    state.counters["bare_cpu_ms"] = 1000 * median(bareCpu);
    state.counters["panel_peak_MiB"] = median(panelPeak);
    state.counters["bare_peak_MiB"] = median(barePeak);
    state.counters["memory_ratio"] = median(panelPeak) / median(barePeak);
}
BENCHMARK(BM_Startup)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, argv[2]);
    self = "/proc/self/exe";
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0)
        self.assign(path, size_t(n));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
