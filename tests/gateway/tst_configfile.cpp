// A gateway's file of settings alone: what a file stands for on the command
// line, and each fault named with the file's line.
#include "device/commands.h"
#include "tools/gateway/configfile.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void refusesWhatIsNotASmallFile_data();
    void refusesWhatIsNotASmallFile();

private:
    QString write(const QByteArray &bytes);
    static QList<QCommandLineOption> options();

    QTemporaryDir m_dir;
    int m_files = 0;
};

QList<QCommandLineOption> TestConfigFile::options()
{
    return {
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Help.")),
        QCommandLineOption(QStringLiteral("config"), QStringLiteral("File."), QStringLiteral("F")),
        QCommandLineOption(QStringLiteral("device"), QStringLiteral("Address."),
                           QStringLiteral("ADDR")),
        QCommandLineOption(QStringLiteral("tsl-udp"), QStringLiteral("Port."),
                           QStringLiteral("PORT")),
        QCommandLineOption(QStringLiteral("videohub-model"), QStringLiteral("Name."),
                           QStringLiteral("NAME")),
        QCommandLineOption(QStringLiteral("labels-follow"), QStringLiteral("Switch.")),
    };
}

QString TestConfigFile::write(const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("gw%1.conf").arg(++m_files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

void TestConfigFile::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("comments, blanks, CRLF")
        << QByteArray("# studio A\r\n\r\n  device = 192.168.1.50  \r\ntsl-udp=8900\r\n")
        << QStringList{QStringLiteral("--device"), QStringLiteral("192.168.1.50"),
                       QStringLiteral("--tsl-udp"), QStringLiteral("8900")};
    QTest::newRow("quoted value, = inside")
        << QByteArray("videohub-model = \" Studio = A \"\n")
        << QStringList{QStringLiteral("--videohub-model"), QStringLiteral(" Studio = A ")};
    QTest::newRow("switches") << QByteArray("labels-follow = true\n")
                              << QStringList{QStringLiteral("--labels-follow")};
    QTest::newRow("switch off") << QByteArray("labels-follow = false\n") << QStringList();
}

void TestConfigFile::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, arguments);
    QCOMPARE(readConfigFile(write(file), options()), arguments);
}

void TestConfigFile::refuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("no =") << QByteArray("# ok\ndevice 192.168.1.50\n")
                          << QStringLiteral(":2: 'device 192.168.1.50' is not 'key = value'");
    QTest::newRow("unknown key") << QByteArray("token = secret\n")
                                 << QStringLiteral(
                                        ":1: 'token' is not a setting (allowed: device, tsl-udp, "
                                        "videohub-model, labels-follow)");
    QTest::newRow("twice") << QByteArray("device = 10.0.0.1\ndevice = 10.0.0.2\n")
                           << QStringLiteral(":2: 'device' is set twice");
    QTest::newRow("bad switch") << QByteArray("labels-follow = yes\n")
                                << QStringLiteral(":1: labels-follow: 'yes' is not a switch's "
                                                  "value (allowed: true, false)");
    QTest::newRow("empty value") << QByteArray("device =\n")
                                 << QStringLiteral(":1: device: no value (allowed: ADDR)");
    QTest::newRow("nested file") << QByteArray("config = other.conf\n")
                                 << QStringLiteral(":1: 'config' is not a setting");
    QTest::newRow("short name") << QByteArray("h = true\n")
                                << QStringLiteral(":1: 'h' is not a setting");
    QTest::newRow("not UTF-8") << QByteArray("device = \xff\n") << QStringLiteral("not UTF-8");
}

void TestConfigFile::refuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    const QString path = write(file);
    try {
        readConfigFile(path, options());
        QFAIL("the file was taken");
    } catch (const ArgumentError &e) {
        QVERIFY2(e.message.contains(message), qPrintable(e.message));
        QVERIFY2(e.message.contains(path) || message == QStringLiteral("not UTF-8"),
                 qPrintable(e.message));
    }
}

void TestConfigFile::refusesWhatIsNotASmallFile_data()
{
    // Each refused at once: none is read from (a pipe without a writer would
    // hold the start, /dev/zero would never end).
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    const QString fifo = m_dir.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QTest::newRow("a pipe") << fifo << QStringLiteral("is not a regular file");
    QTest::newRow("a directory") << m_dir.path() << QStringLiteral("is not a regular file");
    QTest::newRow("a device") << QStringLiteral("/dev/zero")
                              << QStringLiteral("is not a regular file");
    QTest::newRow("64 KiB and one byte") << write(QByteArray("# ") + QByteArray(64 * 1024 - 1, 'x'))
                                         << QStringLiteral("is larger than 65536 bytes");
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("none.conf"))
                             << QStringLiteral("cannot read");
}

void TestConfigFile::refusesWhatIsNotASmallFile()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    try {
        readConfigFile(path, options());
        QFAIL("the path was taken");
    } catch (const ArgumentError &e) {
        QVERIFY2(e.message.startsWith(QStringLiteral("--config: ")), qPrintable(e.message));
        QVERIFY2(e.message.contains(message), qPrintable(e.message));
    }
}

QTEST_APPLESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
