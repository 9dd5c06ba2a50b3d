// Construction, wiring, styles and the window-wide behaviours of the main
// window: resize, destruction, the interface selector, the IP settings
// command and the event-handling pause.

#include "panel/lvx_widget.h"

#include "device/deviceconnection.h"
#include "link/ipv4.h"
#include "panel/appcontext.h"
#include "panel/operatoredits.h"
#include "panel/windowstyle.h"
#include "protocol/linkmonitor.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/tables.h"
#include "settings/setwidget.h"
#include "ui_lvx_widget.h"
#include "widgets/styles.h"

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QListView>
#include <QScopedValueRollback>
#include <QTimer>

#include <functional>

namespace
{
// A label whose text is built again whenever the interface language changes.
class TranslatedLabel : public QLabel
{
public:
    TranslatedLabel(std::function<QString()> text, QWidget *parent)
        : QLabel(parent), m_text(std::move(text))
    {
        setText(m_text());
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            setText(m_text());
        QLabel::changeEvent(event);
    }

private:
    std::function<QString()> m_text;
};

// The device codes of the output format selector's items, in item order.
QList<int> deviceFormatCodes()
{
    QList<int> codes;
    for (const lv::OutputFormat &format : lv::outputFormats)
        codes << format.code;
    return codes;
}
} // namespace

LVX_Widget::LVX_Widget(QWidget *parent, const LinkEndpoints &endpoints)
    : QWidget(parent), ui(new Ui_LVX_Widget), outputFormatCodes(deviceFormatCodes())
{
    umdOn.fill(true);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    ui->setupUi(this);
    // The window's one sheet, set once, before anything is polished: the form's
    // widgets take it now that they have their names (group boxes measure
    // their frames by it at once), the preview's tiles as they are made.
    setStyleSheet(windowstyle::windowSheet());
    createDeviceObjects(endpoints);
    createLinkMonitor();
    heldComboIndexes = new HeldComboIndexes(
        [this](QComboBox *combo, int index) {
            // The device's value: shown, never sent back.
            const QScopedValueRollback<bool> quiet(applyingStatus, true);
            combo->setCurrentIndex(index);
        },
        this);
    applyStyles();
    fillComboBoxes();
    setUpUmdTextFields();
    const QString portError = workData->commandSocketError();
    if (!portError.isEmpty())
        showCommandPortProblem(endpoints.localPort, portError);
}

LVX_Widget::~LVX_Widget()
{
    // The settings window has no parent; it and the form holder are ours.
    delete settingsPanel;
    delete ui;
}

void LVX_Widget::createDeviceObjects(const LinkEndpoints &endpoints)
{
    scanLink = new FourScren(this, endpoints);
    connect(scanLink, &FourScren::sigend_datapack, this, &LVX_Widget::onDeviceTableChanged);

    workData = new LVX4420_workdata(this, endpoints);
    // Queued: a reply is applied from the event loop, not inside the protocol
    // object's delivery, so the window (and the protocol object with it) may be
    // closed during the pause of an application.
    connect(workData, &LVX4420_workdata::on_signals_Data, this, &LVX_Widget::onStatusData,
            Qt::QueuedConnection);
    // The connection takes each reply as it arrives, before the window
    // applies it; the window reads the device only when a device is chosen,
    // after a preset load and with its heartbeat, not after every command.
    connection = new DeviceConnection(workData, this);
    connection->setReadBack(false);
    connect(connection, &DeviceConnection::changed, this, [this] { showsKnownState = false; });

    settingsPanel = new SetWidget;
    settingsPanel->setAttribute(Qt::WA_ShowModal);
    connect(settingsPanel, &SetWidget::setLanConnect, this, &LVX_Widget::setInterface);
    connect(settingsPanel, &SetWidget::applyIP, this, &LVX_Widget::onApplyIP);
    connect(settingsPanel, &SetWidget::serialPortClosed, this, &LVX_Widget::showSerialClosed);

    // One serial port for both: the link object reads it, the protocol object writes it.
    scanLink->setSerialPort(settingsPanel->serialPort());
    workData->setSerialPort(settingsPanel->serialPort());
    connect(scanLink, &FourScren::sendSerialData, workData, &LVX4420_workdata::receiveSerialBytes);

    pageButtons = new QButtonGroup(this);
    QPushButton *const pages[] = {ui->btn_layout, ui->btn_switcher, ui->btn_umd_overlay,
                                  ui->btn_audio,  ui->btn_colors,   ui->btn_controls};
    int id = 0;
    for (QPushButton *button : pages)
        pageButtons->addButton(button, id++);
    connect(pageButtons, &QButtonGroup::idClicked, this, &LVX_Widget::btnGrp_clicked);
}

void LVX_Widget::applyStyles()
{
    // The containers' look is in the window's sheet; what is set here are the
    // widgets whose look follows a state.
    greyButtonStyle = lvstyle::greyButton();
    greenButtonStyle = lvstyle::greenButton();
    yellowButtonStyle = lvstyle::yellowButton();
    lightComboStyle = QLatin1String(lvstyle::lightCombo);

    ui->comboBox_devName->setView(new QListView(ui->comboBox_devName));
    ui->comboBox_language->view()->window()->setCursor(Qt::PointingHandCursor);
    ui->comboBox_language->addItems({QStringLiteral("English"), QStringLiteral("中文")});
    ui->comboBox_language->setView(new QListView(ui->comboBox_language));

    showVersion();

    // Initial display: LAYOUT current, work area hidden until a device is listed.
    resetPageButtons();
    lvstyle::setStyleSheetIfChanged(ui->btn_layout, greenButtonStyle);
    showWorkArea(false);
    ui->lineEdit_custom_name->hide();
    buildPreview();
    showLockState(false);
    setAllUmd(true);
    umdOn.fill(true);
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (button->objectName().startsWith(QLatin1String("btn_sdi")))
            button->setStyleSheet(greenButtonStyle);
    }
    setAllAudioMeters(true);
    setAllFormatStatus(true);
    setAllTimeCode(true);
    audioAlarmOn = true;
    ui->btn_audio_alarm_enable->setStyleSheet(greenButtonStyle);
}

void LVX_Widget::showCommandPortProblem(quint16 port, const QString &reason)
{
    // Without its command socket the panel still sends, but no status reply
    // can reach it: say so rather than stay silently deaf.
    commandPortProblemText =
        QStringLiteral("cannot open local UDP port %1 for commands and status replies: %2; "
                       "the device's replies cannot arrive (choose another port with "
                       "--local-port)")
            .arg(port)
            .arg(reason);
    auto *label = new TranslatedLabel(
        [port, reason] {
            return tr("Local UDP port %1 cannot be opened: %2. Replies from the device "
                      "cannot arrive; start the panel with another --local-port.")
                .arg(port)
                .arg(reason);
        },
        ui->groupBox_set);
    label->setObjectName(QStringLiteral("label_command_port"));
    label->setStyleSheet(QStringLiteral("color:rgb(255,110,110)"));
    label->setWordWrap(true);
    ui->gridLayout_7->addWidget(label, 1, 1, 1, 3);
}

void LVX_Widget::showVersion()
{
    ui->label_version->setText(tr("Version:%1").arg(lvVersionText()));
}

void LVX_Widget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The preview tiles have fixed sizes derived from the preview's size.
    if (layoutModeCode != 0)
        showLayoutMode(layoutModeCode);
}

void LVX_Widget::setInterface(uchar mode)
{
    const bool changed = mode != cInterface;
    cInterface = mode;
    connection->setInterface(mode);
    // Commands now take another link: the label names it, and the device is
    // read over it at once.
    if (changed && monitor->isWatching()) {
        monitor->moveTo(cInterface);
        showLinkState();
    }
}

void LVX_Widget::onApplyIP(int network, QString ip, QString subnetMask, QString defaultGateway)
{
    // Four octets each of address, mask and gateway; missing parts count as 0.
    const QByteArray bytes =
        lv::dottedOctets(ip) + lv::dottedOctets(subnetMask) + lv::dottedOctets(defaultGateway);
    workData->sendIpConfig(cInterface, bytes, uchar(network));
}

void LVX_Widget::waitProcessingEvents(int milliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // A nested event loop ended by a single-shot timer: events are handled as
    // they come and the thread sleeps in between. The timer is re-armed if it
    // fires before the full length (timer rounding). A loop ended by anything
    // else (the application quitting) ends the pause.
    for (qint64 left = milliseconds; left > 0; left = milliseconds - elapsed.elapsed()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        bool timedOut = false;
        connect(&timer, &QTimer::timeout, &loop, [&loop, &timedOut] {
            timedOut = true;
            loop.quit();
        });
        timer.start(int(left));
        loop.exec(QEventLoop::AllEvents);
        if (!timedOut)
            break;
    }
}
