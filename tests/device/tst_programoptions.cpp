// The options the programs share: one strict reading of numbers, paths and
// the device's address, with one form of refusal.

#include "device/commands.h"
#include "device/programoptions.h"

#include <QtTest>

// The two table tests run once for each row of their _data slot; serialPath has just two cases and
// spells them out.
class TstProgramOptions : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void deviceAddress_data();
    void deviceAddress();
    void serialPath();
};

// Rows come in groups by option kind, each trying the ends of its range and the values just
// outside. The kind decides the range; the name is passed separately and serves for the message.
void TstProgramOptions::numbers_data()
{
    // The kind is stored as an int, a type the test table already knows, and cast back in
    // numbers().
    QTest::addColumn<int>("option"); // NumberOption
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("error"); // empty: accepted

    // Accepted rows carry an empty error, which numbers() takes as the sign of success. The fields
    // must be streamed in the order of the columns above.
    const auto ok = [](const char *row, NumberOption o, const char *name, const char *text,
                       int value) {
        QTest::newRow(row) << int(o) << QString::fromLatin1(name) << QString::fromLatin1(text)
                           << value << QString();
    };
    // The 0 fills the value column; a refused row never gets as far as comparing it.
    const auto refused = [](const char *row, NumberOption o, const char *name, const char *text,
                            const char *error) {
        QTest::newRow(row) << int(o) << QString::fromLatin1(name) << QString::fromLatin1(text) << 0
                           << QString::fromLatin1(error);
    };

    ok("device port", NumberOption::DevicePort, "--port", "7000", 7000);
    ok("device port highest", NumberOption::DevicePort, "--port", "65535", 65535);
    // Read as octal, 07000 would be 3584; the row wants 7000.
    ok("leading zeros are decimal", NumberOption::DevicePort, "--port", "07000", 7000);
    // The same option kind under another name: the message must begin with the name the caller
    // passed.
    refused("device port 0", NumberOption::DevicePort, "--device-port", "0",
            "--device-port: '0' is out of range (allowed: 1-65535)");
    refused("device port too high", NumberOption::DevicePort, "--port", "65536",
            "--port: '65536' is out of range (allowed: 1-65535)");
    // This and the rows after it hold forms that lenient parsers let through: a plus sign, blanks
    // at either end, nothing at all, a hex prefix and a fraction. They are refused as "not a
    // number", not as out of range.
    refused("leading plus", NumberOption::DevicePort, "--port", "+7000",
            "--port: '+7000' is not a number (allowed: 1-65535)");
    refused("leading blank", NumberOption::DevicePort, "--port", " 7000",
            "--port: ' 7000' is not a number (allowed: 1-65535)");
    refused("trailing blank", NumberOption::DevicePort, "--port", "7000 ",
            "--port: '7000 ' is not a number (allowed: 1-65535)");
    refused("empty", NumberOption::DevicePort, "--port", "",
            "--port: '' is not a number (allowed: 1-65535)");
    refused("hex", NumberOption::DevicePort, "--port", "0x1b58",
            "--port: '0x1b58' is not a number (allowed: 1-65535)");
    refused("fraction", NumberOption::DevicePort, "--port", "7000.0",
            "--port: '7000.0' is not a number (allowed: 1-65535)");
    // Cut to 32 bits this number would be 6000, a port within the range, so it must not be allowed
    // to wrap. It is refused by the "not a number" message although it is all digits.
    refused("ten digits", NumberOption::DevicePort, "--port", "4294973296",
            "--port: '4294973296' is not a number (allowed: 1-65535)");
    // Port 0 asks the system for a free port, which makes sense for a local port but not for the
    // device's port, refused above.
    ok("local port 0", NumberOption::LocalPort, "--local-port", "0", 0);
    // The minus sign makes it "not a number"; "out of range" is kept for plain digits such as the
    // 70000 below.
    refused("local port negative", NumberOption::LocalPort, "--local-port", "-1",
            "--local-port: '-1' is not a number (allowed: 0-65535)");
    refused("local port too high", NumberOption::LocalPort, "--local-port", "70000",
            "--local-port: '70000' is out of range (allowed: 0-65535)");
    ok("listen port 0", NumberOption::ListenPort, "--port", "0", 0);
    refused("listen port too high", NumberOption::ListenPort, "--http", "65536",
            "--http: '65536' is out of range (allowed: 0-65535)");
    ok("heartbeat off", NumberOption::HeartbeatMs, "--heartbeat-ms", "0", 0);
    // 60 x 60 x 1000 ms, the highest value taken; one millisecond more is refused in the next row.
    ok("heartbeat an hour", NumberOption::HeartbeatMs, "--heartbeat-ms", "3600000", 3600000);
    refused("heartbeat too long", NumberOption::HeartbeatMs, "--heartbeat-ms", "3600001",
            "--heartbeat-ms: '3600001' is out of range (allowed: 0-3600000)");
    refused("heartbeat with unit", NumberOption::HeartbeatMs, "--heartbeat-ms", "2000ms",
            "--heartbeat-ms: '2000ms' is not a number (allowed: 0-3600000)");
    ok("baud", NumberOption::Baud, "--baud", "115200", 115200);
    refused("baud 0", NumberOption::Baud, "--baud", "0",
            "--baud: '0' is out of range (allowed: 1-4000000)");
    // The input holds a real line break, while the expected message holds a backslash and an n, so
    // the message stays on one line.
    refused("control character shown escaped", NumberOption::Baud, "--baud", "96\n00",
            "--baud: '96\\n00' is not a number (allowed: 1-4000000)");
}

// Runs each row through both overloads of readNumberOption: one returns a bool and fills in the
// value and message, the other returns the value or throws ArgumentError with the message.
void TstProgramOptions::numbers()
{
    QFETCH(int, option);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, error);

    // Both forms give the same answer.
    int read = -1;
    QString message;
    QCOMPARE(readNumberOption(NumberOption(option), name, text, read, message), error.isEmpty());
    // On success the message has to be empty too, since the error column is.
    QCOMPARE(message, error);
    try {
        const int thrown = readNumberOption(NumberOption(option), name, text);
        // Getting here means nothing was thrown. For a row that expects a refusal this fails and
        // prints the message that should have come.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(thrown, value);
        // The first overload's value is checked here, where the row is known to be an accepted
        // one; a refused row says nothing about it.
        QCOMPARE(read, value);
    } catch (const ArgumentError &e) {
        // If an accepted row throws, the expected text is empty, so this comparison fails and
        // shows the unexpected message.
        QCOMPARE(e.message, error);
    }
}

// Two kinds of refusal are told apart: well-formed addresses that do not name a single device, and
// text that is no address in four parts.
void TstProgramOptions::deviceAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // empty: accepted

    QTest::newRow("unicast") << "192.168.1.20" << QString();
    // Parsers in the C tradition take 010 for octal 8. The row asks that the text be accepted; the
    // address read from it is not compared.
    QTest::newRow("leading zero is decimal") << "127.0.0.010" << QString();
    QTest::newRow("broadcast") << "255.255.255.255"
                               << "--device: '255.255.255.255' is not one device's address "
                                  "(allowed: a unicast IPv4 address)";
    QTest::newRow("multicast") << "239.1.1.1"
                               << "--device: '239.1.1.1' is not one device's address (allowed: "
                                  "a unicast IPv4 address)";
    QTest::newRow("any") << "0.0.0.0"
                         << "--device: '0.0.0.0' is not one device's address (allowed: a "
                            "unicast IPv4 address)";
    // Some parsers expand three parts to 1.2.0.3. Here four parts are required, and the message
    // differs from the one for broadcast, multicast and the zero address.
    QTest::newRow("not an address") << "1.2.3"
                                    << "--device: '1.2.3' is not an IPv4 address (allowed: a.b.c.d "
                                       "with numbers 0-255)";
}

void TstProgramOptions::deviceAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    try {
        const QHostAddress address = readDeviceAddress(QStringLiteral("--device"), text);
        // Reached without an exception, so an expected refusal fails here.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!address.isNull());
    } catch (const ArgumentError &e) {
        QCOMPARE(e.message, error);
    }
}

// A path that is not empty comes back as it was given, without a device having to exist at it; an
// empty one throws.
void TstProgramOptions::serialPath()
{
    QCOMPARE(readSerialPath(QStringLiteral("--serial"), QStringLiteral("/dev/ttyUSB0")),
             QStringLiteral("/dev/ttyUSB0"));
    try {
        readSerialPath(QStringLiteral("--serial"), QString());
        // QFAIL returns from the test, so reading an empty path without an exception cannot pass
        // unnoticed.
        QFAIL("an empty path was taken");
    } catch (const ArgumentError &e) {
        QCOMPARE(e.message, QStringLiteral("--serial: '' is no path (allowed: a serial device)"));
    }
}

QTEST_GUILESS_MAIN(TstProgramOptions)
#include "tst_programoptions.moc"
