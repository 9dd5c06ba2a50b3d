#pragma once
// One shown control panel for the benchmarks, whose commands go to a socket
// on 127.0.0.1 and whose replies are applied without the pause.

#include "panel/lvx_widget.h"
#include "protocol/lvx4420workdata.h"
#include "resources/resources.h"

#include <QApplication>
#include <QTest>
#include <QUdpSocket>
#include <benchmark/benchmark.h>
#include <memory>

struct PanelBench {
    QUdpSocket peer;
    std::unique_ptr<LVX_Widget> w;
    LVX4420_workdata *work = nullptr;
    bool exposed = false;

    PanelBench()
    {
        peer.bind(QHostAddress::LocalHost, 0);
        LinkEndpoints endpoints;
        endpoints.broadcastAddress = QHostAddress::LocalHost;
        endpoints.devicePort = peer.localPort();
        endpoints.localPort = 0;
        w = std::make_unique<LVX_Widget>(nullptr, endpoints);
        work = w->findChild<LVX4420_workdata *>();
        work->setTarget(QStringLiteral("127.0.0.1"), 0xA1, 0xFF);
        w->setStatusPause(0);
        w->resize(1600, 900);
        w->show();
        exposed = QTest::qWaitForWindowExposed(w.get());
    }

    // A reply as the device's arrives: the window's device connection takes
    // it first, then the window applies it (the window's own queued delivery
    // of the same reply then finds nothing new to show).
    void reply(const QByteArray &frame)
    {
        emit work->on_signals_Data(frame);
        w->onStatusData(frame);
    }
};

// Runs the registered benchmarks on the offscreen platform (unless another is
// chosen), with the panel's messages silenced and one PanelBench in `holder`
// for as long as they run.
inline int runWithPanelBench(int argc, char **argv, std::unique_ptr<PanelBench> &holder)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lvInitResources();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    benchmark::Initialize(&argc, argv);
    holder = std::make_unique<PanelBench>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    holder.reset();
    return 0;
}
