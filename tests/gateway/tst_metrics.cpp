// The gateway's metrics page alone: the text format Prometheus reads, checked
// by Prometheus's own promtool where it is installed.
#include "tools/gateway/metrics.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestMetrics : public QObject
{
    Q_OBJECT

private slots:
    void render();
    void promtoolAccepts();

private:
    static QByteArray sample();
};

QByteArray TestMetrics::sample()
{
    GatewayMetrics m;
    m.heartbeatAnswer.observe(0.0008);
    m.heartbeatAnswer.observe(0.003);
    m.heartbeatAnswer.observe(3.0);
    m.readAllsSent = 10;
    m.readAllsMissed = 1;
    m.framesSent[QStringLiteral("layout")] = 2;
    m.framesSent[QStringLiteral("umd-text")] = 5;
    m.countHttp("/api/v1/status", 200);
    m.countHttp("/api/v1/status", 200);
    m.countHttp("/nowhere/../x", 404);
    MetricsNow now;
    now.device = QStringLiteral("STUDIO \"A\"\\1");
    now.version = QStringLiteral("1.0.3.8");
    now.link = LinkMonitor::State::Stale;
    now.lastAnswerMs = 2500;
    now.wantedChanges = 3;
    now.routerClients[QStringLiteral("videohub")] = 2;
    return renderMetrics(m, now);
}

void TestMetrics::render()
{
    const QByteArray text = sample();
    const QByteArray device = R"(device="STUDIO \"A\"\\1")";
    const QByteArray expected[] = {
        "lv4420_gateway_link_state{" + device + R"(,state="stale"} 1)",
        "lv4420_gateway_link_state{" + device + R"(,state="online"} 0)",
        "lv4420_gateway_link_up{" + device + "} 1",
        "lv4420_gateway_last_answer_age_seconds{" + device + "} 2.5",
        // Buckets count everything up to their bound.
        "lv4420_gateway_heartbeat_answer_seconds_bucket{" + device + R"(,le="0.001"} 1)",
        "lv4420_gateway_heartbeat_answer_seconds_bucket{" + device + R"(,le="0.005"} 2)",
        "lv4420_gateway_heartbeat_answer_seconds_bucket{" + device + R"(,le="2.5"} 2)",
        "lv4420_gateway_heartbeat_answer_seconds_bucket{" + device + R"(,le="+Inf"} 3)",
        "lv4420_gateway_heartbeat_answer_seconds_count{" + device + "} 3",
        "lv4420_gateway_frames_sent_total{" + device + R"(,command="umd-text"} 5)",
        "lv4420_gateway_http_requests_total{" + device + R"(,path="/api/v1/status",code="200"} 2)",
        // A path nobody serves does not make a series of its own.
        "lv4420_gateway_http_requests_total{" + device + R"(,path="other",code="404"} 1)",
        "lv4420_gateway_router_clients{" + device + R"(,protocol="videohub"} 2)",
        "lv4420_gateway_wanted_changes{" + device + "} 3",
    };
    for (const QByteArray &line : expected)
        QVERIFY2(text.contains(line + '\n'), line.constData());

    // Before the first answer, and no router series without servers.
    const QByteArray fresh = renderMetrics(GatewayMetrics{}, MetricsNow{});
    QVERIFY(fresh.contains(R"(lv4420_gateway_link_state{device="",state="none"} 1)"));
    QVERIFY(!fresh.contains("router_clients"));
}

void TestMetrics::promtoolAccepts()
{
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        QSKIP("promtool is not installed (Debian package prometheus)");
    QProcess check;
    check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    QVERIFY(check.waitForStarted());
    check.write(sample());
    check.closeWriteChannel();
    QVERIFY(check.waitForFinished(30000));
    QVERIFY2(check.exitCode() == 0, check.readAll().constData());
}

QTEST_APPLESS_MAIN(TestMetrics)
#include "tst_metrics.moc"
