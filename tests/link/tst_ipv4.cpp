// Typed IPv4 addresses: strict dotted decimal, and the static IP settings check.

#include "link/ipv4.h"

#include <QtTest>

class TstIpv4 : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void staticSettings_data();
    void staticSettings();
};

void TstIpv4::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: refused

    QTest::newRow("plain") << "192.168.1.20"
                           << "192.168.1.20";
    QTest::newRow("leading zero is decimal") << "127.0.0.010"
                                             << "127.0.0.10";
    QTest::newRow("leading zero first octet") << "010.1.1.1"
                                              << "10.1.1.1";
    QTest::newRow("08 is eight") << "127.0.0.08"
                                 << "127.0.0.8";
    QTest::newRow("zeros") << "0.0.0.0"
                           << "0.0.0.0";
    QTest::newRow("broadcast") << "255.255.255.255"
                               << "255.255.255.255";
    QTest::newRow("octet 256") << "1.2.3.256"
                               << "";
    QTest::newRow("four digits") << "1.2.3.0010"
                                 << "";
    QTest::newRow("three parts") << "1.2.3"
                                 << "";
    QTest::newRow("five parts") << "1.2.3.4.5"
                                << "";
    QTest::newRow("empty part") << "1..3.4"
                                << "";
    QTest::newRow("trailing dot") << "1.2.3.4."
                                  << "";
    QTest::newRow("blank") << " 1.2.3.4"
                           << "";
    QTest::newRow("sign") << "+1.2.3.4"
                          << "";
    QTest::newRow("hex") << "0x7f.0.0.1"
                         << "";
    QTest::newRow("one number") << "2130706433"
                                << "";
    QTest::newRow("name") << "localhost"
                          << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("١.٢.٣.٤") << "";
    QTest::newRow("ipv6") << "::1"
                          << "";
}

void TstIpv4::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    const std::optional<quint32> value = lv::parseIpv4(text);
    const QHostAddress host = lv::ipv4Address(text);
    if (address.isEmpty()) {
        QVERIFY(!value);
        QVERIFY(host.isNull());
    } else {
        QVERIFY(value);
        QCOMPARE(QHostAddress(*value).toString(), address);
        QCOMPARE(host.toString(), address);
    }
}

void TstIpv4::staticSettings_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<bool>("usable");

    QTest::newRow("ordinary") << "192.168.0.77"
                              << "255.255.255.0"
                              << "192.168.0.1" << true;
    QTest::newRow("wide subnet") << "10.1.2.3"
                                 << "255.0.0.0"
                                 << "10.200.0.1" << true;
    QTest::newRow("point to point /31") << "10.0.0.1"
                                        << "255.255.255.254"
                                        << "10.0.0.0" << true;
    QTest::newRow("all zero") << "0.0.0.0"
                              << "0.0.0.0"
                              << "0.0.0.0" << false;
    QTest::newRow("broadcast host") << "255.255.255.255"
                                    << "1.2.3.4"
                                    << "224.0.0.1" << false;
    QTest::newRow("multicast host") << "224.0.0.5"
                                    << "255.255.255.0"
                                    << "224.0.0.1" << false;
    QTest::newRow("loopback host") << "127.0.0.2"
                                   << "255.0.0.0"
                                   << "127.0.0.1" << false;
    QTest::newRow("mask with a gap") << "192.168.0.77"
                                     << "255.0.255.0"
                                     << "192.168.0.1" << false;
    QTest::newRow("mask zero") << "192.168.0.77"
                               << "0.0.0.0"
                               << "192.168.0.1" << false;
    QTest::newRow("gateway elsewhere") << "192.168.0.77"
                                       << "255.255.255.0"
                                       << "192.168.1.1" << false;
    QTest::newRow("gateway is host") << "192.168.0.77"
                                     << "255.255.255.0"
                                     << "192.168.0.77" << false;
    QTest::newRow("host is network") << "192.168.0.0"
                                     << "255.255.255.0"
                                     << "192.168.0.1" << false;
    QTest::newRow("gateway is subnet broadcast") << "192.168.0.77"
                                                 << "255.255.255.0"
                                                 << "192.168.0.255" << false;
    QTest::newRow("not an address") << "192.168.0"
                                    << "255.255.255.0"
                                    << "192.168.0.1" << false;
}

void TstIpv4::staticSettings()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(bool, usable);
    const QString problem = lv::staticIpProblem(ip, mask, gateway);
    QCOMPARE(problem.isEmpty(), usable);
}

QTEST_GUILESS_MAIN(TstIpv4)
#include "tst_ipv4.moc"
