// The real defaults: the panel with its default endpoints (discovery
// broadcast to 255.255.255.255 port 7000, local port 7000) and the simulator
// with its defaults (0.0.0.0 port 7000), each in a network namespace of its
// own joined by a veth pair. The broadcast is real and stays in the pair.
// The panel runs in this program, started again inside its namespace.

#include "e2esupport.h"
#include "panel/lvx_widget.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <unistd.h>

using namespace e2e;

namespace
{

const char *const ChildVariable = "LV_E2E_NETNS_CHILD";
const QString PanelAddress = QStringLiteral("10.77.0.1");
const QString DeviceAddress = QStringLiteral("10.77.0.2");

// Two namespaces and a veth pair between them, made on demand and always
// deleted again with the namespaces (the pair goes with them).
class Namespaces
{
public:
    Namespaces()
        : panel(QStringLiteral("lv4420-panel-%1").arg(getpid())),
          device(QStringLiteral("lv4420-device-%1").arg(getpid()))
    {
    }
    ~Namespaces()
    {
        for (const QString &ns : made)
            ip({QStringLiteral("netns"), QStringLiteral("del"), ns});
    }
    Namespaces(const Namespaces &) = delete;
    Namespaces &operator=(const Namespaces &) = delete;

    // False with the reason when a step fails.
    bool create(QString &why)
    {
        removeStale();
        for (const QString &ns : {panel, device}) {
            if (!ip({"netns", "add", ns}, &why))
                return false;
            made << ns;
        }
        // The pair is made inside the namespaces: the host's own links are
        // never touched.
        const QString panelLink = QStringLiteral("lvp%1").arg(getpid());
        const QString deviceLink = QStringLiteral("lvd%1").arg(getpid());
        const QList<QStringList> steps = {
            {"-n", panel, "link", "add", panelLink, "type", "veth", "peer", "name", deviceLink,
             "netns", device},
            {"-n", panel, "addr", "add", PanelAddress + "/24", "dev", panelLink},
            {"-n", device, "addr", "add", DeviceAddress + "/24", "dev", deviceLink},
            {"-n", panel, "link", "set", "lo", "up"},
            {"-n", device, "link", "set", "lo", "up"},
            {"-n", panel, "link", "set", panelLink, "up"},
            {"-n", device, "link", "set", deviceLink, "up"},
            // A default route, as on a LAN, lets the limited broadcast out.
            {"-n", panel, "route", "add", "default", "dev", panelLink},
            {"-n", device, "route", "add", "default", "dev", deviceLink},
        };
        for (const QStringList &step : steps) {
            if (!ip(step, &why))
                return false;
        }
        return true;
    }

    // The command prefix that runs a program inside a namespace.
    static QStringList in(const QString &ns)
    {
        return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns};
    }

    const QString panel;
    const QString device;

private:
    // Namespaces that an earlier run left behind when it was killed: their
    // names carry the process id of a process that is gone.
    static void removeStale()
    {
        QProcess list;
        list.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")});
        if (!list.waitForFinished(10000))
            return;
        static const QRegularExpression ours(QStringLiteral("^lv4420-(?:panel|device)-(\\d+)\\b"));
        for (const QByteArray &line : list.readAllStandardOutput().split('\n')) {
            const QRegularExpressionMatch m = ours.match(QString::fromLatin1(line));
            if (m.hasMatch() && ::kill(pid_t(m.captured(1).toInt()), 0) != 0 && errno == ESRCH)
                ip({QStringLiteral("netns"), QStringLiteral("del"), m.captured(0)});
        }
    }

    static bool ip(const QStringList &arguments, QString *why = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral("ip"), arguments);
        const bool ok =
            p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok && why)
            *why = QStringLiteral("ip %1: %2")
                       .arg(arguments.join(' '),
                            QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return ok;
    }

    QStringList made;
};

} // namespace

class E2eNetns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { dropFrameLines(); }

    void realDefaults()
    {
        if (qEnvironmentVariableIsSet(ChildVariable))
            QSKIP("the namespaces' own side runs panelInNamespace only");
        if (geteuid() != 0)
            QSKIP("network namespaces need root");
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
            QSKIP("no 'ip' command (iproute2)");
        Namespaces ns;
        QString why;
        if (!ns.create(why))
            QSKIP(qPrintable(QStringLiteral("cannot make network namespaces: ") + why));

        Simulator sim;
        QVERIFY2(sim.start({}, Namespaces::in(ns.device)), sim.output().constData());
        QCOMPARE(sim.port(), quint16(7000));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(ChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("ip"), Namespaces::in(ns.panel).mid(1) +
                                              QStringList{QCoreApplication::applicationFilePath(),
                                                          QStringLiteral("panelInNamespace")});
        QVERIFY(child.waitForStarted());
        const bool finished = child.waitForFinished(60000);
        const QByteArray output = child.readAll();
        if (!finished)
            child.kill();
        QVERIFY2(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        QVERIFY2(output.contains("PASS   : E2eNetns::panelInNamespace()"), output.constData());

        // The controller's scan with its default broadcast, from the panel's side.
        const CtlResult scan = runCtl({QStringLiteral("scan")}, Namespaces::in(ns.panel));
        QVERIFY2(scan.code == 0, scan.err.constData());
        QCOMPARE(scan.out, QByteArray("QUAD SPLIT\t10.77.0.2\n"));

        QVERIFY(sim.stop());
    }

    // Inside the panel's namespace: the panel exactly as lv4420-panel starts
    // without options finds the device, reads it and changes it.
    void panelInNamespace()
    {
        if (!qEnvironmentVariableIsSet(ChildVariable))
            QSKIP("runs inside the namespace that realDefaults makes");
        std::unique_ptr<LVX_Widget> panel = startPanel(LinkEndpoints());
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QCOMPARE(panel->commandPortProblem(), QString()); // local port 7000 is free here
        QVERIFY(scanAndRead(*panel, QStringLiteral("QUAD SPLIT------") + DeviceAddress,
                            QStringLiteral("SDI 1")));
        QCOMPARE(differences(*panel, deviceState(7000, DeviceAddress)), QString());
        click(*panel, QStringLiteral("btn_lock"));
        QCOMPARE(waitForValue(7000, QStringLiteral("locked"), true, DeviceAddress),
                 QJsonValue(true));
        click(*panel, QStringLiteral("btn_lock"));
        QCOMPARE(waitForValue(7000, QStringLiteral("locked"), false, DeviceAddress),
                 QJsonValue(false));
    }
};

QTEST_MAIN(E2eNetns)
#include "tst_e2e_netns.moc"
