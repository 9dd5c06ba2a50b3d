// The control panel's reaction times, on the offscreen platform:
//   - CPU time to apply one status reply to the whole window (the one-second
//     pause inside the application set to 0), alternating two replies that
//     differ in every field, with the preview's background kept or changed;
//   - the same reply applied again (nothing to change), passed over as
//     identical, and applied in full (the identical-reply shortcut off) with
//     the repaint it causes in the shown window: the median processor time
//     of the thread (median_ms);
//   - time from a click on a mode button to its datagram at a peer on
//     127.0.0.1 (median reported as median_us).
//
//   build/bench/bench_panel_status
//   build/bench/bench_panel_status --benchmark_filter=Click

#include "bench/median.h"
#include "bench/panelbench.h"
#include "device/framepacer.h"
#include "panel/lvx_widget.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "resources/resources.h"
#include "support/statusreplies.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <vector>

namespace
{

// Reply k: every window and every field different from reply k + 1; the
// layout is `layout`.
StatusPayload reply(int k, int layout)
{
    StatusPayload s = sequenceReply(StatusPayload(), k);
    s.layoutModeCode = quint8(layout);
    return s;
}

using Bench = PanelBench;

// Created in main, after the application object, and gone before it.
std::unique_ptr<Bench> theBench;

Bench &bench()
{
    return *theBench;
}

// Lets the window handle what the application left behind (layout, repaint
// requests), outside the measured time.
void settle(benchmark::State &state)
{
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

// Two replies in turn, with layouts 160 and 40 (argument 0: the preview's
// background stays dark) or 160 and 92 (argument 1: it turns grey and back).
void BM_ApplyStatusReply(benchmark::State &state)
{
    Bench &b = bench();
    const int other = state.range(0) ? 92 : 40;
    const QByteArray frames[] = {reply(1, 160).toFrame(1), reply(2, other).toFrame(1)};
    int k = 0;
    for (auto _ : state) {
        b.reply(frames[k++ % 2]);
        settle(state);
    }
}
BENCHMARK(BM_ApplyStatusReply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Two replies that differ in one window's UMD text only, the layout kept.
void BM_ApplyOneUmdTextChange(benchmark::State &state)
{
    Bench &b = bench();
    StatusPayload one = reply(3, 160);
    StatusPayload two = one;
    two.windows[2].umdText = QStringLiteral("OTHER");
    const QByteArray frames[] = {one.toFrame(1), two.toFrame(1)};
    b.reply(frames[1]);
    QCoreApplication::processEvents();
    int k = 0;
    for (auto _ : state) {
        b.reply(frames[k++ % 2]);
        settle(state);
    }
}
BENCHMARK(BM_ApplyOneUmdTextChange)->Unit(benchmark::kMillisecond);

void BM_ApplySameReplyAgain(benchmark::State &state)
{
    Bench &b = bench();
    const QByteArray frame = reply(3, 92).toFrame(1);
    b.reply(frame);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        b.reply(frame);
        settle(state);
    }
}
BENCHMARK(BM_ApplySameReplyAgain)->Unit(benchmark::kMillisecond);

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_ApplySameReplyAgainPainted(benchmark::State &state)
{
    Bench &b = bench();
    const QByteArray frame = reply(3, 92).toFrame(1);
    b.reply(frame);
    QCoreApplication::processEvents();
    b.w->setSkipIdenticalReplies(false);
    std::vector<double> cpu;
    for (auto _ : state) {
        const double start = threadCpuMs();
        b.reply(frame);
        // What the reply asked to be laid out and repainted, done here.
        QCoreApplication::processEvents();
        cpu.push_back(threadCpuMs() - start);
    }
    b.w->setSkipIdenticalReplies(true);
    state.counters["median_ms"] = median(cpu);
}
BENCHMARK(BM_ApplySameReplyAgainPainted)->Unit(benchmark::kMillisecond);

void BM_ClickToDatagram(benchmark::State &state)
{
    Bench &b = bench();
    // Two mode buttons in turn, so that every click changes the layout.
    QPushButton *const buttons[] = {b.w->findChild<QPushButton *>("btn_win16_1"),
                                    b.w->findChild<QPushButton *>("btn_win4_1")};
    std::vector<double> micros;
    int k = 0;
    while (b.peer.hasPendingDatagrams())
        b.peer.receiveDatagram();
    for (auto _ : state) {
        // A click leaves at once when the line is free: the last frame left
        // at least one frame gap ago. The window keeps handling events
        // meanwhile, as between the back-to-back clicks measured before
        // the line was paced (outside the measured time).
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() <= FramePacer::MinGapMs)
            QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(buttons[k++ % 2], Qt::LeftButton);
        if (!b.peer.waitForReadyRead(1000)) {
            state.SkipWithError("no datagram within a second");
            break;
        }
        const double elapsed = clock.nsecsElapsed() / 1e9;
        while (b.peer.hasPendingDatagrams())
            b.peer.receiveDatagram();
        state.SetIterationTime(elapsed);
        micros.push_back(elapsed * 1e6);
        settle(state);
    }
    if (!micros.empty())
        state.counters["median_us"] = median(micros);
}
BENCHMARK(BM_ClickToDatagram)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runWithPanelBench(argc, argv, theBench);
}
