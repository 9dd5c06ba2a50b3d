/*
 * Drives a SetWidget the way an operator does, with key presses and mouse clicks on child widgets
 * found by object name, and checks the texts, enabled states, port state and emitted signals that
 * follow. Every test gets a fresh, visible window from init() and loses it in cleanup(), so tests
 * share no state. Signal spies record what the window asks of the rest of the program: the link to
 * use and the network settings to send. Serial tests open a pseudo-terminal in place of a real
 * device, and the language tests install the Chinese catalogue and then call retranslate().
 */
#include "settings/setwidget.h"
#include "support/chinesecatalogue.h"
#include "support/pty.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>

#include <QtTest>

namespace
{

// The name QSerialPort reports for a port given by its path.
QString portNameOf(const QString &path)
{
    // QSerialPort drops a leading "/dev/" from the name it reports, so "/dev/pts/3" comes back as
    // "pts/3". Letting a probe do the conversion keeps that rule out of the tests; the probe is
    // never opened.
    QSerialPort probe;
    probe.setPortName(path);
    return probe.portName();
}

// Finds a descendant by object name and class. The window keeps ownership of the result.
template <typename T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    // A renamed widget, or one of another class, ends the whole run with its name. Callers
    // therefore use the result without a null check.
    if (!c)
        qFatal("no child %s", name);
    return c;
}

} // namespace

// The private helpers at the end are the tests' way into the window: choose() and clickConnect()
// act as the operator, and the typed accessors look a widget up afresh on each call.
class TestSetWidget : public QObject
{
    Q_OBJECT

private slots:
    // The hang-up test records errorOccurred with a QSignalSpy and reads the error back out of a
    // QVariant, which needs the type registered.
    void initTestCase() { qRegisterMetaType<QSerialPort::SerialPortError>(); }
    void init();
    void cleanup();

    void form_data();
    void form();
    void startState();
    void metaInterface();
    void chineseTexts();

    void connectInLanMode();
    void connectionModeFollowsOperatorOnly();
    void serialOpenAndClose();
    void serialOpenFailure_data();
    void serialOpenFailure();
    void portHeldElsewhereNamesGroup();
    void hangUpClosesPort_data();
    void hangUpClosesPort();
    void lanChoiceLeavesPortOpen();

    void dhcpEmitsAtOnce();
    void applySendsFields_data();
    void applySendsFields();
    void typedAddress();
    void fullFieldCanBeErased();
    void staticSettingsRefused_data();
    void staticSettingsRefused();
    void showNetworkMode_data();
    void showNetworkMode();
    void retranslateKeepsAddresses();

private:
    // Chooses `index` as the operator does (keyboard), so "activated" fires.
    static void choose(QComboBox *combo, int index);
    // Serial mode with the given port name as current port.
    void selectSerialPort(const QString &portName);
    // Sends a real mouse click, so it also depends on the button being enabled; metaInterface()
    // emits clicked() itself instead.
    void clickConnect() { QTest::mouseClick(button("btn_connect"), Qt::LeftButton); }
    QPushButton *button(const char *name) { return child<QPushButton>(w, name); }
    QComboBox *combo(const char *name) { return child<QComboBox>(w, name); }
    QLineEdit *edit(const char *name) { return child<QLineEdit>(w, name); }
    QLabel *label(const char *name) { return child<QLabel>(w, name); }

    // Valid only between init() and cleanup(), and owned by this class. Pointers to child widgets
    // or to the serial port must not outlive the test that fetched them.
    SetWidget *w = nullptr;
};

// Sends one arrow key per step until the index is reached. The combo must be enabled and the index
// within its items, or the loop has no end. If the index is already current, no key is sent and
// "activated" does not fire.
void TestSetWidget::choose(QComboBox *combo, int index)
{
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

void TestSetWidget::selectSerialPort(const QString &portName)
{
    // Comes first because the port field is disabled in LAN mode and would take no keys.
    choose(combo("comboBox_connection_mode"), 1);
    // Typed, as an operator enters a port the system does not list.
    QComboBox *ports = combo("comCOM");
    // A failed check in a helper leaves only the helper. The calling test runs on, though it is
    // already marked as failed.
    QVERIFY(ports->isEditable());
    // Empties the field first, so that the typed name does not mix with a port the list had
    // preselected.
    ports->lineEdit()->clear();
    QTest::keyClicks(ports->lineEdit(), portName);
    // Guards against completion or a validator changing what was typed.
    QCOMPARE(ports->currentText(), portName);
}

void TestSetWidget::init()
{
    w = new SetWidget;
    w->show();
    // Keyboard and focus tests need a window that is really on screen. If this fails, Qt Test
    // skips the test function.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

// Deleting the window also deletes its serial port, which is its child, so a port left open by a
// test does not reach the next one.
void TestSetWidget::cleanup()
{
    delete w;
    w = nullptr;
}

// Every named widget: class, the layout it sits in and its cell, and its
// English text (items joined by '|').
void TestSetWidget::form_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("columnSpan");
    QTest::addColumn<QString>("text");

    // A null text means "do not compare", used for the port and baud rate lists whose items are
    // not fixed here. An empty text is compared and must match.
    const struct {
        const char *name, *className, *layout;
        int row, column, span;
        const char *text;
    } rows[] = {
        {"splitter", "QSplitter", "gridLayout_3", 0, 0, 1, ""},
        {"label", "QLabel", "gridLayout_2", 0, 0, 1, "Connection Mode"},
        {"comboBox_connection_mode", "QComboBox", "gridLayout_2", 0, 1, 1, "LAN Port|Serial Port"},
        {"labCOM", "QLabel", "gridLayout_2", 1, 0, 1, "Serial Port"},
        {"comCOM", "QComboBox", "gridLayout_2", 1, 1, 1, nullptr},
        {"labBaudRate", "QLabel", "gridLayout_2", 2, 0, 1, "Baud Rate"},
        {"comBaudRate", "QComboBox", "gridLayout_2", 2, 1, 1, nullptr},
        {"btn_connect", "QPushButton", "gridLayout_2", 3, 0, 2, "CONNECT"},
        {"label_network", "QLabel", "gridLayout", 0, 0, 1, "Network"},
        {"comboBox_network", "QComboBox", "gridLayout", 0, 1, 1, "Static|DHCP"},
        {"label_ip", "QLabel", "gridLayout", 1, 0, 1, "IP Address"},
        {"lineEdit_ip", "QLineEdit", "gridLayout", 1, 1, 1, "0.0.0.0"},
        {"label_subnetMask", "QLabel", "gridLayout", 2, 0, 1, "Subnet Mask"},
        {"lineEdit_subnetMask", "QLineEdit", "gridLayout", 2, 1, 1, "255.255.255.0"},
        {"label_defaultGateway", "QLabel", "gridLayout", 3, 0, 1, "Default Gateway"},
        {"lineEdit_defaultGateway", "QLineEdit", "gridLayout", 3, 1, 1, "192.168.1.1"},
        {"btn_apply", "QPushButton", "gridLayout", 4, 0, 2, "APPLY"},
    };
    // The row name doubles as the object name that form() searches for. The null or empty
    // distinction of the text survives the conversion to QString.
    for (const auto &r : rows)
        QTest::newRow(r.name) << r.className << r.layout << r.row << r.column << r.span
                              << (r.text ? QString::fromUtf8(r.text) : QString());
}

// Returns what the user reads on a widget, for form() and chineseTexts(). A class it does not know
// gives an empty text, which is what the splitter's row expects.
QString widgetText(QWidget *widget)
{
    if (auto *l = qobject_cast<QLabel *>(widget))
        return l->text();
    if (auto *b = qobject_cast<QPushButton *>(widget))
        return b->text();
    if (auto *e = qobject_cast<QLineEdit *>(widget))
        return e->text();
    // Lists all items and not just the current one: the network combo gives "Static|DHCP"
    // whichever is chosen.
    if (auto *c = qobject_cast<QComboBox *>(widget)) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        return items.join(QLatin1Char('|'));
    }
    return QString();
}

void TestSetWidget::form()
{
    QFETCH(QString, className);
    QFETCH(QString, layout);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, columnSpan);
    QFETCH(QString, text);

    // Looked up as a plain QWidget, so a widget of the wrong class is found and then fails the
    // class comparison with a readable message.
    QWidget *widget = w->findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);

    auto *grid = w->findChild<QGridLayout *>(layout);
    QVERIFY(grid);
    // indexOf() sees only the layout's own items. A widget that sits in a nested layout gives -1,
    // so the check proves which grid holds it directly.
    const int at = grid->indexOf(widget);
    QVERIFY(at >= 0);
    // getItemPosition() fills in all four values; the row span is fetched but not compared.
    int r, c, rs, cs;
    grid->getItemPosition(at, &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(cs, columnSpan);
    // Rows with a null text have been checked for class and position only.
    if (!text.isNull())
        QCOMPARE(widgetText(widget), text);
}

// The two signals and the four by-name slots, in declaration order, each slot
// taking up its widget's signal (the int overload for the combo boxes).
void TestSetWidget::metaInterface()
{
    const QMetaObject &meta = SetWidget::staticMetaObject;
    // Collects only what SetWidget itself declares, as methodOffset() skips everything inherited
    // from QWidget and QObject.
    QStringList methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods << QString::fromLatin1(meta.method(i).methodSignature());
    // The comparison is exact in content and order, and signals come before slots in the
    // meta-object. A new signal or slot has to be entered here at its place. Public functions such
    // as retranslate() do not appear, because they are neither.
    QCOMPARE(methods,
             QStringList({"setLanConnect(uchar)", "applyIP(int,QString,QString,QString)",
                          "serialPortClosed(QString)", "on_btn_connect_clicked()",
                          "on_comboBox_connection_mode_activated(int)",
                          "on_comboBox_network_activated(int)", "on_btn_apply_clicked()"}));
    QCOMPARE(meta.method(meta.methodOffset()).methodType(), QMetaMethod::Signal);
    QCOMPARE(meta.method(meta.methodOffset() + 1).methodType(), QMetaMethod::Signal);

    w->setAddressFields(QStringLiteral("192.168.1.100"), QStringLiteral("255.255.255.0"),
                        QStringLiteral("192.168.1.1"));
    QSignalSpy lan(w, &SetWidget::setLanConnect);
    QSignalSpy apply(w, &SetWidget::applyIP);
    // Emitting the widget's signal directly tests just the connection to the slot, without
    // keyboard or mouse handling.
    emit button("btn_connect")->clicked();
    QCOMPARE(lan.count(), 1);
    emit button("btn_apply")->clicked();
    QCOMPARE(apply.count(), 1);
    emit combo("comboBox_network")->activated(1);
    // The second emission comes from choosing DHCP, which sends its settings without waiting for
    // APPLY.
    QCOMPARE(apply.count(), 2);
    emit combo("comboBox_connection_mode")->activated(1);
    // Emitting activated(1) does not move the combo's own index, so the slot must act on the index
    // passed to it.
    QVERIFY(combo("comCOM")->isEnabled());
}

void TestSetWidget::startState()
{
    QCOMPARE(w->objectName(), QStringLiteral("SetWidget"));
    QCOMPARE(w->windowTitle(), QStringLiteral("SETTING"));
    QCOMPARE(w->layout()->objectName(), QStringLiteral("gridLayout_3"));
    // Default margins are all zero: the contents reach the window's edge.
    QCOMPARE(w->layout()->contentsMargins(), QMargins());

    auto *splitter = child<QSplitter>(w, "splitter");
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    // The order in the splitter matters: the connection group is on top and the network group
    // below it.
    QCOMPARE(splitter->count(), 2);
    QCOMPARE(splitter->widget(0)->objectName(), QStringLiteral("groupBox_2"));
    QCOMPARE(splitter->widget(1)->objectName(), QStringLiteral("groupBox"));
    QCOMPARE(child<QGroupBox>(w, "groupBox_2")->title(), QString());
    QCOMPARE(child<QGroupBox>(w, "groupBox")->styleSheet(),
             QStringLiteral("QGroupBox{border:0px;}"));
    QVERIFY(splitter->styleSheet().startsWith(QLatin1String("QSplitter::handle:Vertical")));
    QVERIFY(w->styleSheet().startsWith(
        QLatin1String("QGroupBox{border:0px solid ;}QLabel{color:green}QPushButton{")));
    QCOMPARE(button("btn_connect")->minimumHeight(), 25);
    QCOMPARE(button("btn_apply")->minimumHeight(), 25);

    // LAN mode: the serial controls are off and grey.
    QCOMPARE(combo("comboBox_connection_mode")->currentIndex(), 0);
    // The serial fields stay visible in LAN mode and are only disabled, so the operator can see
    // that they exist.
    for (const char *name : {"comCOM", "comBaudRate"})
        QVERIFY(!combo(name)->isEnabled());
    for (const char *name : {"labCOM", "labBaudRate"})
        QCOMPARE(label(name)->styleSheet(), QStringLiteral("color:gray"));
    QCOMPARE(combo("comBaudRate")->currentText(), QStringLiteral("9600"));
    QVERIFY(combo("comBaudRate")->count() > 1);

    // Static: the address fields are on and green.
    QCOMPARE(combo("comboBox_network")->currentIndex(), 0);
    for (const char *name : {"lineEdit_ip", "lineEdit_subnetMask", "lineEdit_defaultGateway"}) {
        QVERIFY(edit(name)->isEnabled());
        // In a Qt mask the character 0 allows a digit without requiring it, so an octet may have
        // fewer than three digits. The validator, checked on the next line, handles the number
        // range.
        QCOMPARE(edit(name)->inputMask(), QStringLiteral("000.000.000.000"));
        QVERIFY(edit(name)->validator());
    }
    for (const char *name : {"label_ip", "label_subnetMask", "label_defaultGateway"})
        QCOMPARE(label(name)->styleSheet(), QStringLiteral("color:green"));

    QVERIFY(w->serialPort());
    // As a child of the window the port lives exactly as long as the window does.
    QCOMPARE(w->serialPort()->parent(), w);
    QVERIFY(!w->serialPort()->isOpen());
}

void TestSetWidget::chineseTexts()
{
    ChineseCatalogue chinese;
    QVERIFY(chinese.install());
    // Installing the catalogue is followed by an explicit retranslate(), which sets the texts of
    // widgets that already exist.
    w->retranslate();

    // Only widgets with translatable text are listed; addresses and the port and baud rate lists
    // are the same in both languages.
    const struct {
        const char *name, *text;
    } rows[] = {
        {"label", "连接模式"},
        {"comboBox_connection_mode", "网络|串口"},
        {"labCOM", "串口"},
        {"labBaudRate", "波特率"},
        {"btn_connect", "连接"},
        {"label_network", "网络模式"},
        {"comboBox_network", "静态|动态"},
        {"label_ip", "IP 地址"},
        {"label_subnetMask", "子网掩码"},
        {"label_defaultGateway", "默认网关"},
        {"btn_apply", "应用"},
    };
    for (const auto &r : rows)
        QCOMPARE(widgetText(w->findChild<QWidget *>(QLatin1String(r.name))),
                 QString::fromUtf8(r.text));
    QCOMPARE(w->windowTitle(), QStringLiteral("设置"));

    // The connect button follows the port in the current language.
    PtyPair pty;
    QVERIFY(pty.isOpen());
    // selectSerialPort() chooses by index and types the path, so it works in either language.
    selectSerialPort(pty.slavePath());
    clickConnect();
    QVERIFY(w->serialPort()->isOpen());
    // This label is set by the click and not by retranslate(), so it shows that the click handler
    // looks its text up in the current language as well.
    QCOMPARE(button("btn_connect")->text(), QStringLiteral("断开连接"));
    clickConnect();
    QCOMPARE(button("btn_connect")->text(), QStringLiteral("连接"));
}

void TestSetWidget::connectInLanMode()
{
    QSignalSpy lan(w, &SetWidget::setLanConnect);
    clickConnect();
    QCOMPARE(lan.count(), 1);
    // The signal's argument tells which link carries the commands: 1 for the LAN here, 0 for the
    // serial port in serialOpenAndClose().
    QCOMPARE(lan.at(0).at(0).value<uchar>(), uchar(1));
    QVERIFY(!w->serialPort()->isOpen());
    // An empty name shows that the click in LAN mode did not even prepare the port.
    QCOMPARE(w->serialPort()->portName(), QString());
    QCOMPARE(button("btn_connect")->text(), QStringLiteral("CONNECT"));
}

// Only the operator's choice switches the serial controls; programmatic index
// changes do not, and choosing a mode alone emits nothing.
void TestSetWidget::connectionModeFollowsOperatorOnly()
{
    QSignalSpy lan(w, &SetWidget::setLanConnect);
    QComboBox *mode = combo("comboBox_connection_mode");
    // setCurrentIndex() changes the index without emitting "activated", which is the signal the
    // window listens to.
    mode->setCurrentIndex(1);
    QVERIFY(!combo("comCOM")->isEnabled());

    // Back to 0 first: with the index still at 1, choose() would send no key and the slot would
    // not run.
    mode->setCurrentIndex(0);
    choose(mode, 1);
    for (const char *name : {"comCOM", "comBaudRate"})
        QVERIFY(combo(name)->isEnabled());
    for (const char *name : {"labCOM", "labBaudRate"})
        QCOMPARE(label(name)->styleSheet(), QStringLiteral("color:green"));

    choose(mode, 0);
    QVERIFY(!combo("comCOM")->isEnabled());
    QCOMPARE(label("labCOM")->styleSheet(), QStringLiteral("color:gray"));
    // The link changes on CONNECT and not on the choice of mode, so trying out the combo does not
    // disturb a running connection.
    QCOMPARE(lan.count(), 0);
}

void TestSetWidget::serialOpenAndClose()
{
    PtyPair pty;
    QVERIFY(pty.isOpen());
    selectSerialPort(pty.slavePath());
    // A rate other than the preset 9600 shows that the field's value reaches the port.
    combo("comBaudRate")->setCurrentText(QStringLiteral("115200"));
    QSignalSpy lan(w, &SetWidget::setLanConnect);

    clickConnect();
    // The window keeps one QSerialPort and reopens it, so this pointer stays valid through the
    // clicks below.
    QSerialPort *port = w->serialPort();
    QVERIFY(port->isOpen());
    // Compared through portNameOf(), since the port reports its name without "/dev/".
    QCOMPARE(port->portName(), portNameOf(pty.slavePath()));
    QCOMPARE(port->baudRate(), 115200);
    QCOMPARE(port->dataBits(), QSerialPort::Data8);
    QCOMPARE(port->stopBits(), QSerialPort::OneStop);
    QCOMPARE(port->parity(), QSerialPort::NoParity);
    QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
    QCOMPARE(button("btn_connect")->text(), QStringLiteral("DISCONNECT"));
    QCOMPARE(lan.count(), 1);
    // The value 0 moves the commands to the serial line, and it is sent only after the port is
    // open.
    QCOMPARE(lan.at(0).at(0).value<uchar>(), uchar(0));

    // Bytes pass both ways unchanged (raw 8-bit line).
    const QByteArray frame = QByteArray::fromHex("a56c1400a1ff0000000000000000000032f802ae");
    QVERIFY(pty.write(frame));
    QByteArray received;
    // Bytes may arrive in several pieces. The macro evaluates its expression again and again while
    // events are processed, so each pass appends what has come in. Waiting for "at least" the size
    // lets surplus bytes through to the exact comparison that follows.
    QTRY_VERIFY((received += port->readAll()).size() >= frame.size());
    QCOMPARE(received, frame);
    // write() only reports how many bytes were accepted into the buffer; the wait on the next line
    // sends them out.
    QCOMPARE(port->write(frame), qint64(frame.size()));
    QVERIFY(port->waitForBytesWritten(1000));
    QByteArray echoed;
    QTRY_VERIFY((echoed += pty.readAvailable()).size() >= frame.size());
    QCOMPARE(echoed, frame);

    // DISCONNECT returns the commands to the LAN: none goes to a closed port.
    clickConnect();
    QVERIFY(!port->isOpen());
    QCOMPARE(button("btn_connect")->text(), QStringLiteral("CONNECT"));
    // The count goes from 1 to 2, so one click gives one signal and not a repeat of the earlier
    // ones.
    QCOMPARE(lan.count(), 2);
    QCOMPARE(lan.at(1).at(0).value<uchar>(), uchar(1));

    // And once more: the port opens again.
    clickConnect();
    QVERIFY(port->isOpen());
    QCOMPARE(button("btn_connect")->text(), QStringLiteral("DISCONNECT"));
}

void TestSetWidget::serialOpenFailure_data()
{
    // The two rows lead to different notices: a path that does not exist, and one that exists but
    // cannot be opened as a terminal.
    QTest::addColumn<bool>("regularFile");
    QTest::newRow("missing device") << false;
    QTest::newRow("not a terminal") << true;
}

// A failed open keeps "CONNECT", tells why in the tool tip, and the next
// click tries to open again.
void TestSetWidget::serialOpenFailure()
{
    QFETCH(bool, regularFile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary directory makes the path unique to the run and removes the file afterwards.
    const QString path = dir.filePath(QStringLiteral("ttyLV0"));
    // The row "missing device" creates nothing, so the path stays without a file.
    if (regularFile) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    selectSerialPort(path);
    QSignalSpy lan(w, &SetWidget::setLanConnect);

    clickConnect();
    QSerialPort *port = w->serialPort();
    QVERIFY(!port->isOpen());
    QCOMPARE(button("btn_connect")->text(), QStringLiteral("CONNECT"));
    // The tool tip carries the port's own error text, while the notice below the button wraps it
    // in a sentence. Both are checked because they are set separately.
    const QString reason = button("btn_connect")->toolTip();
    QVERIFY(!reason.isEmpty());
    QCOMPARE(reason, port->errorString());
    // The link in use stays: commands do not move to a port that is not open.
    QCOMPARE(lan.count(), 0);
    // The reason stays in the window, naming the port, until the next attempt.
    QLabel *notice = label("label_connect_status");
    QVERIFY2(notice->text().contains(path), qPrintable(notice->text()));
    // arg(path, reason) fills both places in one go, so a percent sign in the path cannot be taken
    // for a placeholder.
    QCOMPARE(notice->text(), regularFile ? QStringLiteral("Cannot open %1: %2").arg(path, reason)
                                         : QStringLiteral("No such serial device: %1").arg(path));

    // The operator fixes the cause; the very next click opens the port.
    PtyPair pty;
    QVERIFY(pty.isOpen());
    // Retypes the port in the same window, so the second attempt starts from the state the failed
    // one left behind.
    selectSerialPort(pty.slavePath());
    clickConnect();
    QVERIFY(port->isOpen());
    QCOMPARE(button("btn_connect")->text(), QStringLiteral("DISCONNECT"));
    // A successful open must clear both traces of the failure, tool tip and notice.
    QCOMPARE(button("btn_connect")->toolTip(), QString());
    QCOMPARE(notice->text(), QString());
    clickConnect();
    QVERIFY(!port->isOpen());
}

// A port that another program holds is refused for lack of permission: the
// window gives the same help as the command-line controller, in both languages.
void TestSetWidget::portHeldElsewhereNamesGroup()
{
    PtyPair pty;
    QVERIFY(pty.isOpen());
    // The second port object plays the other program. It has to open first, so that the window's
    // attempt meets a port already in use.
    QSerialPort holder(pty.slavePath());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    selectSerialPort(pty.slavePath());
    clickConnect();
    // The error code is still there after the failed open, and it is what selects the help text.
    QCOMPARE(w->serialPort()->error(), QSerialPort::PermissionError);
    QLabel *notice = label("label_connect_status");
    QCOMPARE(notice->text(),
             QStringLiteral("Permission denied for %1, or another program has it open: the user "
                            "must be in the group that owns the device, usually dialout")
                 .arg(pty.slavePath()));

    ChineseCatalogue chinese;
    QVERIFY(chinese.install());
    // The notice is already showing, so retranslate() must build it again from its cause and the
    // port path. Translating only the fixed labels would leave it in English.
    w->retranslate();
    QCOMPARE(notice->text(),
             QStringLiteral(
                 "无权访问 %1，或者另一个程序已打开它：用户必须属于拥有该设备的组，通常是 dialout")
                 .arg(pty.slavePath()));
    // The catalogue is removed before the second retranslate(), which then brings the source texts
    // back.
    chinese.remove();
    w->retranslate();

    // The next attempt clears the reason: over the LAN, or on the port once free.
    choose(combo("comboBox_connection_mode"), 0);
    // Switching the mode is not an attempt to connect, so the reason stays until the click.
    QCOMPARE(notice->text().isEmpty(), false);
    clickConnect();
    QCOMPARE(notice->text(), QString());
    choose(combo("comboBox_connection_mode"), 1);
    // Releases the line; without this the next click would be refused like the first one.
    holder.close();
    clickConnect();
    QVERIFY(w->serialPort()->isOpen());
    QCOMPARE(notice->text(), QString());
}

void TestSetWidget::hangUpClosesPort_data()
{
    QTest::addColumn<bool>("writeAfterHangUp");
    // Stored as int, so that the table needs no enum column; the test converts the recorded errors
    // in the same way.
    QTest::addColumn<int>("expectedError");
    QTest::addColumn<QString>("cause");
    // Writing to a line whose far end is gone fails with EIO, as it does for
    // an adapter pulled out.
    // A hung-up line may report its read failure first: either cause is named.
    QTest::newRow("write fails") << true << int(QSerialPort::ResourceError) << QString();
    // The hung-up line signals readable but yields nothing.
    QTest::newRow("read fails") << false << int(QSerialPort::ReadError)
                                << QStringLiteral("hang-up");
}

// The far end goes away while the port is open: the window closes the port
// and offers CONNECT again.
void TestSetWidget::hangUpClosesPort()
{
    QFETCH(bool, writeAfterHangUp);
    QFETCH(int, expectedError);
    QFETCH(QString, cause);
    PtyPair pty;
    QVERIFY(pty.isOpen());
    selectSerialPort(pty.slavePath());
    clickConnect();
    QSerialPort *port = w->serialPort();
    QVERIFY(port->isOpen());
    // Set up before the far end closes, so that no error is missed.
    QSignalSpy errors(port, &QSerialPort::errorOccurred);

    pty.closeMaster();
    // The write is still accepted, as it only fills the buffer. The failure appears later, when
    // the event loop tries to send the byte.
    if (writeAfterHangUp)
        QCOMPARE(port->write("x"), qint64(1));
    // Created before events are processed again: the port is closed from within the wait on the
    // next line, and the signal comes with it.
    QSignalSpy closed(w, &SetWidget::serialPortClosed);
    QTRY_VERIFY(!port->isOpen());
    QCOMPARE(button("btn_connect")->text(), QStringLiteral("CONNECT"));
    QVERIFY(!button("btn_connect")->toolTip().isEmpty());
    // The cause is named, not the port's "Unknown error".
    QCOMPARE(closed.count(), 1);
    const QString named = closed.at(0).at(0).toString();
    if (cause.isEmpty())
        QVERIFY2(named == QLatin1String("device removed") || named == QLatin1String("hang-up"),
                 qPrintable(named));
    else
        QCOMPARE(named, cause);
    // The notice repeats the cause from the signal and names the port by the path that was typed,
    // not by the shortened port name.
    QCOMPARE(label("label_connect_status")->text(),
             QStringLiteral("The serial port %1 was closed: %2").arg(pty.slavePath(), named));
    QList<int> seen;
    // All recorded errors are gathered because the expected one need not be the first. "Write
    // fails", for example, passes with a read error followed by a resource error.
    for (const QList<QVariant> &e : errors)
        seen << int(e.at(0).value<QSerialPort::SerialPortError>());
    // QTest::toString hands over a string to free; QDebug writes one that is kept.
    QString seenText;
    QDebug(&seenText) << seen;
    QVERIFY2(seen.contains(expectedError), qPrintable(seenText));

    // The next click tries to open again (and fails: the line is gone, so
    // the interface does not change).
    QSignalSpy lan(w, &SetWidget::setLanConnect);
    clickConnect();
    QCOMPARE(lan.count(), 0);
    // The port keeps the name of the lost line, so another click means another attempt on the same
    // path.
    QCOMPARE(port->portName(), portNameOf(pty.slavePath()));
}

void TestSetWidget::lanChoiceLeavesPortOpen()
{
    PtyPair pty;
    QVERIFY(pty.isOpen());
    selectSerialPort(pty.slavePath());
    clickConnect();
    QVERIFY(w->serialPort()->isOpen());

    QSignalSpy lan(w, &SetWidget::setLanConnect);
    // Only the mode changes here; the open port and the link in use are left alone.
    choose(combo("comboBox_connection_mode"), 0);
    QCOMPARE(lan.count(), 0);
    clickConnect();
    QVERIFY(w->serialPort()->isOpen());
    // CONNECT in LAN mode moves the commands to the LAN but does not close the serial port, so an
    // open port does not mean that it is the link in use.
    QCOMPARE(lan.count(), 1);
    QCOMPARE(lan.at(0).at(0).value<uchar>(), uchar(1));

    // Back in serial mode the click closes the port that is still open, and
    // commands stay on the LAN.
    choose(combo("comboBox_connection_mode"), 1);
    clickConnect();
    QVERIFY(!w->serialPort()->isOpen());
    // Closing reports 1 again although the LAN was already in use, so receivers must accept the
    // same value twice.
    QCOMPARE(lan.at(1).at(0).value<uchar>(), uchar(1));
}

void TestSetWidget::dhcpEmitsAtOnce()
{
    QSignalSpy apply(w, &SetWidget::applyIP);
    // Starts from Static at index 0, so choose() sends one key and "activated" fires once.
    choose(combo("comboBox_network"), 1);
    QCOMPARE(apply.count(), 1);
    const QList<QVariant> args = apply.at(0);
    QCOMPARE(args.at(0).toInt(), 1);
    // Arguments 1 to 3 are address, mask and gateway. The device gets them from DHCP, so zeros go
    // out whatever the fields contain.
    for (int i = 1; i < 4; ++i)
        QCOMPARE(args.at(i).toString(), QStringLiteral("0.0.0.0"));
    for (const char *name : {"lineEdit_ip", "lineEdit_subnetMask", "lineEdit_defaultGateway"})
        QVERIFY(!edit(name)->isEnabled());
    for (const char *name : {"label_ip", "label_subnetMask", "label_defaultGateway"})
        QCOMPARE(label(name)->styleSheet(), QStringLiteral("color:gray"));

    // Back to Static: fields on again, nothing sent until APPLY.
    choose(combo("comboBox_network"), 0);
    // The count is still the one from choosing DHCP: returning to Static needs an address, so it
    // waits for APPLY.
    QCOMPARE(apply.count(), 1);
    QVERIFY(edit("lineEdit_ip")->isEnabled());
    QCOMPARE(label("label_ip")->styleSheet(), QStringLiteral("color:green"));
}

void TestSetWidget::applySendsFields_data()
{
    QTest::addColumn<int>("network");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::newRow("static") << 0 << "192.168.1.100"
                            << "255.255.255.0"
                            << "192.168.1.1";
    // With DHCP shown, APPLY sends the mode together with the addresses in the disabled fields,
    // unlike the zeros sent when DHCP is chosen by hand.
    QTest::newRow("dhcp shown") << 1 << "10.0.0.7"
                                << "255.0.0.0"
                                << "10.0.0.1";
}

void TestSetWidget::applySendsFields()
{
    QFETCH(int, network);
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);

    w->setAddressFields(ip, mask, gateway);
    w->showNetworkMode(network);
    // The spy starts after the fields and mode are set, so the single emission belongs to the
    // click.
    QSignalSpy apply(w, &SetWidget::applyIP);
    QTest::mouseClick(button("btn_apply"), Qt::LeftButton);
    QCOMPARE(apply.count(), 1);
    const QList<QVariant> args = apply.at(0);
    QCOMPARE(args.at(0).toInt(), network);
    QCOMPARE(args.at(1).toString(), ip);
    QCOMPARE(args.at(2).toString(), mask);
    QCOMPARE(args.at(3).toString(), gateway);
}

// What the operator types through the input mask comes out as a dotted
// address; once all twelve digits are there, an octet above 255 is refused.
void TestSetWidget::typedAddress()
{
    QLineEdit *ip = edit("lineEdit_ip");
    ip->setFocus();
    // Delete clears the selected text but leaves the dots of the mask, and Home puts the cursor on
    // the first digit, so typing starts from an empty field.
    const auto retype = [ip](const QString &keys) {
        ip->selectAll();
        QTest::keyClick(ip, Qt::Key_Delete);
        QTest::keyClick(ip, Qt::Key_Home);
        QTest::keyClicks(ip, keys);
    };
    // The typed dots move the cursor on to the next group. Unused digit places are left out of
    // text(), so "1" comes back as "1" and not padded.
    retype(QStringLiteral("192.168.1.100"));
    QCOMPARE(ip->text(), QStringLiteral("192.168.1.100"));

    retype(QStringLiteral("192.168.001.100"));
    QCOMPARE(ip->text(), QStringLiteral("192.168.001.100"));
    QTest::keyClick(ip, Qt::Key_Home);
    // In a full mask a key overwrites. A 3 in front would make 392, which is over 255, so the key
    // is dropped and the cursor stays where it was.
    QTest::keyClick(ip, Qt::Key_3);
    QCOMPARE(ip->text(), QStringLiteral("192.168.001.100"));
    // The 1 replaces the 1 and leaves 192; the 0 then replaces the 9 and gives 102.
    QTest::keyClick(ip, Qt::Key_1);
    QTest::keyClick(ip, Qt::Key_0);
    QCOMPARE(ip->text(), QStringLiteral("102.168.001.100"));
}

// A full field loses digits to Backspace and Delete, and can be emptied and
// typed again.
void TestSetWidget::fullFieldCanBeErased()
{
    QLineEdit *ip = edit("lineEdit_ip");
    // Twelve digits fill every place of the mask. This is the state in which the range check
    // applies, and it must not block deleting.
    w->setAddressFields(QStringLiteral("192.168.100.200"), QStringLiteral("255.255.255.0"),
                        QStringLiteral("192.168.100.1"));
    ip->setFocus();
    QTest::keyClick(ip, Qt::Key_End);
    QTest::keyClick(ip, Qt::Key_Backspace);
    QCOMPARE(ip->text(), QStringLiteral("192.168.100.20"));
    QTest::keyClick(ip, Qt::Key_Home);
    QTest::keyClick(ip, Qt::Key_Delete);
    // The deleted digit leaves a gap in its own group, and the other groups do not move up: 192
    // becomes 92 and the rest stays.
    QCOMPARE(ip->text(), QStringLiteral("92.168.100.20"));

    ip->selectAll();
    QTest::keyClick(ip, Qt::Key_Backspace);
    // The dots belong to the mask and remain when all digits are gone, so an emptied field reads
    // "..." and not "".
    QCOMPARE(ip->text(), QStringLiteral("..."));
    // An incomplete address may stand in the field while typing, but it does not count as
    // acceptable input.
    QVERIFY(!ip->hasAcceptableInput());
    QTest::keyClick(ip, Qt::Key_Home);
    QTest::keyClicks(ip, QStringLiteral("010.000.000.007"));
    QCOMPARE(ip->text(), QStringLiteral("010.000.000.007"));
    QVERIFY(ip->hasAcceptableInput());
}

void TestSetWidget::staticSettingsRefused_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("reason");
    // The gateway here is outside the address's subnet as well, yet the address is named as the
    // reason. So the address is checked before the gateway, and only one reason is shown.
    QTest::newRow("no address") << "0.0.0.0"
                                << "255.255.255.0"
                                << "192.168.1.1"
                                << "The IP address 0.0.0.0 is not a host address.";
    QTest::newRow("broadcast") << "255.255.255.255"
                               << "255.255.255.0"
                               << "192.168.1.1"
                               << "The IP address 255.255.255.255 is not a host address.";
    // The gateway shares the address's subnet in this row and in the loopback one, leaving the
    // kind of address as the reason.
    QTest::newRow("multicast") << "224.0.0.1"
                               << "255.255.255.0"
                               << "224.0.0.2"
                               << "The IP address is a multicast address.";
    QTest::newRow("loopback") << "127.0.0.5"
                              << "255.0.0.0"
                              << "127.0.0.1"
                              << "The IP address is a loopback address.";
    QTest::newRow("mask with a gap")
        << "192.168.1.100"
        << "255.0.255.0"
        << "192.168.1.1"
        << "The subnet mask must be ones followed by zeros, such as 255.255.255.0.";
    QTest::newRow("gateway elsewhere") << "192.168.1.100"
                                       << "255.255.255.0"
                                       << "192.168.2.1"
                                       << "The gateway is not in the subnet of the IP address.";
    // An emptied field has no numbers to check, so it gets the message about the form and not the
    // one about ones and zeros.
    QTest::newRow("emptied mask") << "192.168.1.100"
                                  << ""
                                  << "192.168.1.1"
                                  << "The subnet mask is not of the form a.b.c.d (numbers 0-255).";
}

// Static settings that would cut the device off the LAN are not sent; the
// window says why under APPLY until settings that work are sent.
void TestSetWidget::staticSettingsRefused()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(QString, reason);
    w->setAddressFields(ip, mask, gateway);
    QSignalSpy apply(w, &SetWidget::applyIP);
    QTest::mouseClick(button("btn_apply"), Qt::LeftButton);
    // Nothing may go out: once the device had taken such settings, it could no longer be reached
    // to correct them.
    QCOMPARE(apply.count(), 0);
    QLabel *notice = label("label_apply_status");
    QCOMPARE(notice->text(), reason);

    // Working settings go out and clear the reason.
    w->setAddressFields(QStringLiteral("192.168.1.100"), QStringLiteral("255.255.255.0"),
                        QStringLiteral("192.168.1.1"));
    QTest::mouseClick(button("btn_apply"), Qt::LeftButton);
    QCOMPARE(apply.count(), 1);
    // An old reason left standing beside settings that were sent would look like a refusal.
    QCOMPARE(notice->text(), QString());
}

void TestSetWidget::showNetworkMode_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("static") << 0 << true;
    QTest::newRow("dhcp") << 1 << false;
}

void TestSetWidget::showNetworkMode()
{
    QFETCH(int, index);
    QFETCH(bool, enabled);
    // Start from the other state so that both directions are covered.
    w->showNetworkMode(1 - index);
    QSignalSpy apply(w, &SetWidget::applyIP);
    w->showNetworkMode(index);
    // Showing a mode reports what is in effect and must send nothing, while the same index chosen
    // by the operator sends at once for DHCP. A signal here would turn a mere display into a
    // command.
    QCOMPARE(apply.count(), 0);
    QCOMPARE(combo("comboBox_network")->currentIndex(), index);
    for (const char *name : {"lineEdit_ip", "lineEdit_subnetMask", "lineEdit_defaultGateway"})
        QCOMPARE(edit(name)->isEnabled(), enabled);
    const QString colour = enabled ? QStringLiteral("color:green") : QStringLiteral("color:gray");
    for (const char *name : {"label_ip", "label_subnetMask", "label_defaultGateway"})
        QCOMPARE(label(name)->styleSheet(), colour);
}

// A language change keeps what the address fields hold, so an APPLY after
// it sends those values; a refusal's reason follows the language.
void TestSetWidget::retranslateKeepsAddresses()
{
    w->setAddressFields(QStringLiteral("192.168.5.20"), QStringLiteral("255.255.255.0"),
                        QStringLiteral("192.168.5.1"));
    ChineseCatalogue chinese;
    QVERIFY(chinese.install());
    w->retranslate();
    QCOMPARE(edit("lineEdit_ip")->text(), QStringLiteral("192.168.5.20"));
    QCOMPARE(edit("lineEdit_subnetMask")->text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(edit("lineEdit_defaultGateway")->text(), QStringLiteral("192.168.5.1"));

    QSignalSpy apply(w, &SetWidget::applyIP);
    QTest::mouseClick(button("btn_apply"), Qt::LeftButton);
    QCOMPARE(apply.count(), 1);
    // The mask is worth checking because the form starts with its own address texts; a
    // retranslate() that set all form texts again would bring those defaults back.
    QCOMPARE(apply.at(0).at(2).toString(), QStringLiteral("255.255.255.0"));
    QCOMPARE(apply.at(0).at(3).toString(), QStringLiteral("192.168.5.1"));

    w->setAddressFields(QStringLiteral("192.168.5.20"), QStringLiteral("255.255.255.0"),
                        QStringLiteral("10.0.0.1"));
    QTest::mouseClick(button("btn_apply"), Qt::LeftButton);
    QCOMPARE(label("label_apply_status")->text(), QStringLiteral("网关不在 IP 地址所在的子网内。"));
    chinese.remove();
    w->retranslate();
    // The reason changes language without another click on APPLY, so it is built again from its
    // cause.
    QCOMPARE(label("label_apply_status")->text(),
             QStringLiteral("The gateway is not in the subnet of the IP address."));
    // Still the one emission from the valid settings: neither the refused APPLY nor the language
    // change sent anything.
    QCOMPARE(apply.count(), 1);

    // An open port keeps its DISCONNECT label through a language change.
    PtyPair pty;
    QVERIFY(pty.isOpen());
    selectSerialPort(pty.slavePath());
    clickConnect();
    QVERIFY(w->serialPort()->isOpen());
    // The label depends on the port's state, so retranslate() cannot simply put the form's
    // original "CONNECT" back.
    w->retranslate();
    QCOMPARE(button("btn_connect")->text(), QStringLiteral("DISCONNECT"));
    clickConnect();
    // The same call after closing must give the other label, which shows that it follows the port
    // and does not just leave the text alone.
    w->retranslate();
    QCOMPARE(button("btn_connect")->text(), QStringLiteral("CONNECT"));
}

// The tests show widgets and send them events, so they need the full QApplication that this macro
// creates.
QTEST_MAIN(TestSetWidget)
#include "tst_setwidget.moc"
