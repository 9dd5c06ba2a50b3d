// Processor time the control panel spends on a flood of datagrams from a
// stranger at its command port, per datagram: the repeating mix of
// tests/support/hostiledatagrams.h (another device's reports and answers,
// random bytes, false headers, oversized and cut frames) sent from 127.0.0.2
// in bursts of 50, each read to the end before the next. The panel has
// chosen a device on 127.0.0.1 first, as in use, so none of it is applied.
//
//   build/bench/bench_flood

#include "panel/lvx_widget.h"
#include "resources/resources.h"
#include "support/fakedevice.h"
#include "support/hostiledatagrams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

namespace
{

constexpr int Burst = 50;

bool pendingInput(const QList<QUdpSocket *> &sockets)
{
    for (QUdpSocket *socket : sockets) {
        if (socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams())
            return true;
    }
    return false;
}

void BM_StrangerFlood(benchmark::State &state)
{
    FakeDevice device;
    LVX_Widget panel(nullptr, device.endpoints());
    panel.setStatusPause(0);
    panel.show();
    // SCANNING chooses the device and reads it, from the command port.
    panel.findChild<QAbstractButton *>(QStringLiteral("btn_scan"))->click();
    auto *devices = panel.findChild<QComboBox *>(QStringLiteral("comboBox_devName"));
    if (!QTest::qWaitFor(
            [&] {
                return devices->count() > 0 && device.commandPort() != 0 &&
                       !panel.isApplyingStatus();
            },
            10000)) {
        state.SkipWithError("the panel did not choose the device on 127.0.0.1");
        return;
    }
    QUdpSocket stranger;
    if (!stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0)) {
        state.SkipWithError("cannot bind 127.0.0.2");
        return;
    }
    const QList<QUdpSocket *> sockets = panel.findChildren<QUdpSocket *>();
    HostileDatagrams flood;
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < Burst; ++k)
            stranger.writeDatagram(flood.next(), QHostAddress::LocalHost, device.commandPort());
        state.ResumeTiming();
        QElapsedTimer limit;
        limit.start();
        while (pendingInput(sockets) && limit.elapsed() < 10000)
            QCoreApplication::processEvents();
        if (pendingInput(sockets)) {
            state.SkipWithError("the panel stopped reading its sockets");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Burst);
    state.counters["burst"] = Burst;
}
BENCHMARK(BM_StrangerFlood)->Unit(benchmark::kMillisecond);

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessages);
    QApplication app(argc, argv);
    lvInitResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
