// The controller's line to the device, seen from outside the process: the
// sockets it holds while it waits for an answer, a flood in front of the
// answer, and a write that fails.

#include "protocol/statuspayload.h"
#include "support/process.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QUdpSocket>
#include <QtTest>

class TestCtlLine : public QObject
{
    Q_OBJECT

private slots:
    void oneSocketWhileWaiting_data();
    void oneSocketWhileWaiting();
    void answerAfterBursts();
    void failedWriteIsTransportError();
};

namespace
{

// Sockets among the open files of process `pid`.
int socketsOf(qint64 pid)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    int sockets = 0;
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System)) {
        if (QFile::symLinkTarget(fd.filePath()).contains(QLatin1String("socket:")))
            ++sockets;
    }
    return sockets;
}

// Starts the controller against a device on 127.0.0.1:`port`, from a free
// local port, waiting at most `timeoutMs` for answers.
void startCtl(QProcess &ctl, quint16 port, int timeoutMs, const QStringList &command)
{
    ctl.start(QStringLiteral(CTL_PATH),
              QStringList{QStringLiteral("--device"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("--port"), QString::number(port),
                          QStringLiteral("--local-port"), QStringLiteral("0"),
                          QStringLiteral("--timeout"), QString::number(timeoutMs)} +
                  command);
}

} // namespace

void TestCtlLine::oneSocketWhileWaiting_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("status") << QStringList{QStringLiteral("status")};
    QTest::newRow("layout, read back")
        << QStringList{QStringLiteral("layout"), QStringLiteral("4")};
}

void TestCtlLine::oneSocketWhileWaiting()
{
    QFETCH(QStringList, command);
    if (!QDir(QStringLiteral("/proc/self/fd")).exists())
        QSKIP("no /proc to look at open files");
    // A device that hears but never answers keeps the controller waiting.
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    QProcess ctl;
    startCtl(ctl, device.localPort(), 10000, command);
    QVERIFY(ctl.waitForStarted());
    // Once the read-all request has come, the line is open and in use.
    bool readAllCame = false;
    auto readAllHasCome = [&] {
        while (device.hasPendingDatagrams())
            readAllCame = readAllCame || device.receiveDatagram().data().mid(16, 1) == "\x32";
        return readAllCame;
    };
    QTRY_VERIFY_WITH_TIMEOUT(readAllHasCome(), 10000);
    QCOMPARE(socketsOf(ctl.processId()), 1);
    ctl.kill();
    ctl.waitForFinished();
}

void TestCtlLine::answerAfterBursts()
{
    // The device answers the read-all behind four bursts of 1,000 datagrams
    // of noise, far more than the controller's socket holds: the answer is
    // still read.
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    QProcess ctl;
    startCtl(ctl, device.localPort(), 20000, {QStringLiteral("status")});
    QVERIFY(ctl.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(device.hasPendingDatagrams(), 10000);
    const QNetworkDatagram request = device.receiveDatagram();
    const QByteArray noise = QByteArray::fromHex("a56c1400") + QByteArray(36, 'n');
    for (int i = 0; i < 4000; ++i)
        device.writeDatagram(request.makeReply(noise));
    QTest::qWait(50);
    StatusPayload status;
    status.layoutModeCode = 42;
    device.writeDatagram(request.makeReply(status.toFrame(1)));
    QVERIFY(ctl.waitForFinished(30000));
    QCOMPARE(ctl.exitCode(), 0);
    const QJsonObject printed = QJsonDocument::fromJson(ctl.readAllStandardOutput()).object();
    QCOMPARE(printed.value(QStringLiteral("layout")).toInt(), 42);
}

void TestCtlLine::failedWriteIsTransportError()
{
    // In a network namespace of its own the loopback interface is down: the
    // datagram cannot be sent, and the controller says so with exit code 4.
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        QSKIP("no unshare command");
    if (runProcess(unshare, {QStringLiteral("-rn"), QStringLiteral("true")}).code != 0)
        QSKIP("cannot make a network namespace here");

    const ProcessResult r = runProcess(
        unshare, {QStringLiteral("-rn"), QStringLiteral(CTL_PATH), QStringLiteral("--device"),
                  QStringLiteral("127.0.0.1"), QStringLiteral("--local-port"), QStringLiteral("0"),
                  QStringLiteral("layout"), QStringLiteral("4")});
    QCOMPARE(r.code, 4);
    const QString err = QString::fromLocal8Bit(r.err);
    QVERIFY2(err.startsWith(QLatin1String("lv4420ctl: cannot send to 127.0.0.1:7000")),
             qPrintable(err));
}

QTEST_GUILESS_MAIN(TestCtlLine)
#include "tst_ctlline.moc"
