// The control panel's reaction times, on the offscreen platform:
//   - CPU time to apply one status reply to the whole window (the one-second
//     pause inside the application set to 0), alternating two replies that
//     differ in every field, with the preview's background kept or changed;
//   - the same reply applied again (nothing to change);
//   - time from a click on a mode button to its datagram at a peer on
//     127.0.0.1 (median reported as median_us).
//
//   build/bench/bench_panel_status
//   build/bench/bench_panel_status --benchmark_filter=Click

#include "panel/lvx_widget.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "protocol/tables.h"
#include "resources/resources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace
{

// Reply k: every window and every field different from reply k + 1; the
// layout is `layout`.
StatusPayload reply(int k, int layout)
{
    StatusPayload s;
    s.layoutModeCode = quint8(layout);
    s.outputFormatCode = lv::outputFormats[size_t(k % 9)].code;
    s.audioSource = quint8(k % 17);
    s.allAudioMeters = k % 2;
    s.allUmd = k % 2;
    s.formatStatus = k % 2;
    s.timeCode = k % 2;
    s.audioAlarm = k % 2;
    s.border = k % 2;
    s.dhcp = k % 2;
    for (int i = 0; i < 16; ++i) {
        WindowStatus &w = s.windows[size_t(i)];
        w.source = quint8((i + k) % 16 + 1);
        w.umd = (i + k) % 2;
        w.umdTextColor = quint8((i + k) % 16);
        w.umdBackgroundColor = quint8((i + k + 1) % 16);
        w.audioMeter = (i + k) % 2;
        w.channelPair = quint8((i + k) % 8);
        w.formatTextColor = quint8((i + k + 2) % 16);
        w.formatBackgroundColor = quint8((i + k + 3) % 16);
        w.timeCodeTextColor = quint8((i + k + 4) % 16);
        w.timeCodeBackgroundColor = quint8((i + k + 5) % 16);
        w.umdText = QStringLiteral("CAM %1-%2").arg(k).arg(i + 1);
        s.switcherSource[size_t(i)] = quint8((i + 2 * k) % 16 + 1);
    }
    s.deviceName = QStringLiteral("STUDIO %1").arg(k);
    return s;
}

// One shown panel whose commands go to a socket on 127.0.0.1.
struct Bench {
    QUdpSocket peer;
    std::unique_ptr<LVX_Widget> w;
    bool exposed = false;

    Bench()
    {
        peer.bind(QHostAddress::LocalHost, 0);
        LinkEndpoints endpoints;
        endpoints.broadcastAddress = QHostAddress::LocalHost;
        endpoints.devicePort = peer.localPort();
        endpoints.localPort = 0;
        w = std::make_unique<LVX_Widget>(nullptr, endpoints);
        w->findChild<LVX4420_workdata *>()->setTarget(QStringLiteral("127.0.0.1"), 0xA1, 0xFF);
        w->setStatusPause(0);
        w->resize(1600, 900);
        w->show();
        exposed = QTest::qWaitForWindowExposed(w.get());
    }
};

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
        b.w->onStatusData(frames[k++ % 2]);
        settle(state);
    }
}
BENCHMARK(BM_ApplyStatusReply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ApplySameReplyAgain(benchmark::State &state)
{
    Bench &b = bench();
    const QByteArray frame = reply(3, 92).toFrame(1);
    b.w->onStatusData(frame);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        b.w->onStatusData(frame);
        settle(state);
    }
}
BENCHMARK(BM_ApplySameReplyAgain)->Unit(benchmark::kMillisecond);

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
    if (!micros.empty()) {
        std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
        state.counters["median_us"] = micros[micros.size() / 2];
    }
}
BENCHMARK(BM_ClickToDatagram)->UseManualTime()->Unit(benchmark::kMicrosecond);

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lvInitResources();
    qInstallMessageHandler(dropMessages);
    benchmark::Initialize(&argc, argv);
    theBench = std::make_unique<Bench>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theBench.reset();
    return 0;
}
