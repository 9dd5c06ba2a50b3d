// The device bar: scanning, the device list, the settings button, the lock
// button, the language selector, the hidden custom-name field, and showing
// or hiding the work area.

#include "panel/lvx_widget.h"

#include "link/fourscren.h"
#include "link/frame.h"
#include "link/ipv4.h"
#include "panel/appcontext.h"
#include "panel/operatoredits.h"
#include "protocol/linkmonitor.h"
#include "protocol/lvx4420workdata.h"
#include "settings/setwidget.h"
#include "ui_lvx_widget.h"
#include "widgets/styles.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHostAddress>
#include <QInputDialog>
#include <QPointer>
#include <QSerialPort>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QTranslator>

namespace
{

// Each list item carries its own device, so that selecting it never depends
// on the item's text (a name may hold the separator) or on a table row (a
// new scan empties the table while the old items stay listed).
constexpr int IpRole = Qt::UserRole;
constexpr int Address1Role = Qt::UserRole + 1;
constexpr int Address2Role = Qt::UserRole + 2;

const QLatin1String DeviceSeparator("------");

// Keys of the device chosen last, read at the next start.
const QLatin1String AddressKey("Device/Address");
const QLatin1String PortKey("Device/Port");
const QLatin1String SerialKey("Device/Serial");
const QLatin1String BaudKey("Device/Baud");

// How long the start-up search collects answers before it chooses.
constexpr int StartScanWaitMs = 1500;

} // namespace

void LVX_Widget::on_btn_scan_clicked()
{
    // One search reads the chosen device once, however many devices answer.
    readSentForScan = false;
    chooseOnlyDevice = false;
    probingRemembered = false;
    scanLink->sendBroadcast(cInterface);
}

void LVX_Widget::scanAtStart()
{
    readSentForScan = false;
    chooseOnlyDevice = true;
    scanLink->sendBroadcast(cInterface);
    QTimer::singleShot(StartScanWaitMs, this, [this] {
        if (!chooseOnlyDevice)
            return; // the operator searched or chose meanwhile
        chooseOnlyDevice = false;
        QComboBox *const list = ui->comboBox_devName;
        if (list->count() != 1)
            return; // none, or several: the operator chooses
        {
            const QSignalBlocker quiet(list);
            list->setCurrentIndex(0);
        }
        selectDevice(0);
    });
}

void LVX_Widget::on_btn_add_device_clicked()
{
    // The search does not cross subnets: a device elsewhere is asked directly.
    // The dialog belongs to the window, so it goes with it if the window is
    // destroyed while it is open.
    const QPointer<QInputDialog> dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("addDeviceDialog"));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(tr("Add a device"));
    const QString ask = tr("IPv4 address of the device:");
    dialog->setLabelText(ask);
    for (;;) {
        const int result = dialog->exec();
        if (!dialog)
            return; // the window is gone
        if (result != QDialog::Accepted)
            break;
        const QString text = dialog->textValue().trimmed();
        const QHostAddress address = lv::ipv4Address(text);
        if (!address.isNull()) {
            scanLink->sendDiscoveryTo(address);
            break;
        }
        dialog->setLabelText(
            tr("'%1' is not an IPv4 address (allowed: %2).").arg(text, lv::ipv4Form()) +
            QLatin1Char('\n') + ask);
    }
    delete dialog;
}

bool LVX_Widget::contactRememberedDevice()
{
    QSettings settings;
    const QString address = settings.value(AddressKey).toString();
    const QString serial = settings.value(SerialKey).toString();
    int waitMs = 0;
    if (!address.isEmpty()) {
        const QHostAddress host = lv::ipv4Address(address);
        const uint port = settings.value(PortKey, 7000).toUInt();
        if (host.isNull() || port == 0 || port > 65535)
            return false;
        workData->setDevicePort(quint16(port));
        workData->setTarget(host.toString(), lv::DeviceAddress1, lv::DeviceAddress2);
        waitMs = LinkMonitor::LanAnswerMs;
    } else if (!serial.isEmpty()) {
        // Opening the port makes the serial line the interface in use.
        if (!settingsPanel->openSerialPath(serial, settings.value(BaudKey, 9600).toInt()))
            return false;
        workData->setTarget(QHostAddress(quint32(0)).toString(), lv::DeviceAddress1,
                            lv::DeviceAddress2);
        waitMs = LinkMonitor::SerialAnswerMs;
    } else {
        return false;
    }
    probingRemembered = true;
    workData->sendReadAll(cInterface);
    // Silent: search as if nothing were remembered.
    QTimer::singleShot(waitMs, this, [this] {
        if (!probingRemembered)
            return;
        probingRemembered = false;
        scanAtStart();
    });
    return true;
}

void LVX_Widget::listAnsweringDevice(const QString &name)
{
    probingRemembered = false;
    QComboBox *const list = ui->comboBox_devName;
    const bool serial = cInterface == 0;
    const QString address = workData->targetAddress();
    const quint32 ip = serial ? 0 : QHostAddress(address).toIPv4Address();
    {
        const QSignalBlocker quiet(list);
        list->addItem(name + DeviceSeparator + (serial ? serialLinkName() : address));
        const int item = list->count() - 1;
        list->setItemData(item, ip, IpRole);
        list->setItemData(item, int(lv::DeviceAddress1), Address1Role);
        list->setItemData(item, int(lv::DeviceAddress2), Address2Role);
        list->setCurrentIndex(item);
    }
    showWorkArea(true);
    watchChosenDevice();
}

void LVX_Widget::rememberChosenDevice()
{
    QSettings settings;
    if (cInterface == 0) {
        settings.remove(AddressKey);
        settings.remove(PortKey);
        settings.setValue(SerialKey, settingsPanel->serialPath());
        settings.setValue(BaudKey, int(settingsPanel->serialPort()->baudRate()));
    } else {
        settings.remove(SerialKey);
        settings.remove(BaudKey);
        settings.setValue(AddressKey, workData->targetAddress());
        settings.setValue(PortKey, int(workData->endpoints().devicePort));
    }
}

void LVX_Widget::onDeviceTableChanged()
{
    QComboBox *const list = ui->comboBox_devName;
    const int previous = list->currentIndex();
    const bool hadDevice = previous >= 0;
    const quint32 previousIp = hadDevice ? list->itemData(previous, IpRole).toUInt() : 0;
    const int previousAddress1 = hadDevice ? list->itemData(previous, Address1Role).toInt() : -1;
    const int previousAddress2 = hadDevice ? list->itemData(previous, Address2Role).toInt() : -1;

    int keep = -1;
    {
        // The rebuild selects exactly once, below; the intermediate index
        // changes of clearing and appending must not each target a device.
        const QSignalBlocker quiet(list);
        list->clear();
        for (int row = 0; row < scanLink->deviceCount(); ++row) {
            const DeviceEntry &entry = scanLink->device(row);
            // One character per name byte, NUL bytes included.
            const QByteArray name = entry.nameBytes();
            // A device that answered over the serial line has no address:
            // the list names the line instead.
            const QString where =
                entry.ip == 0 ? serialLinkName() : QHostAddress(entry.ip).toString();
            list->addItem(QString::fromLatin1(name.constData(), name.size()) + DeviceSeparator +
                          where);
            const int item = list->count() - 1;
            list->setItemData(item, entry.ip, IpRole);
            list->setItemData(item, int(entry.address1), Address1Role);
            list->setItemData(item, int(entry.address2), Address2Role);
            if (keep < 0 && hadDevice && entry.ip == previousIp &&
                entry.address1 == previousAddress1 && entry.address2 == previousAddress2)
                keep = item;
        }
        // A late answer from another device leaves the operator's device
        // selected; only when it is gone (or none was) does the first take over.
        // The start-up search lists first and chooses when it has waited.
        if (chooseOnlyDevice)
            list->setCurrentIndex(keep);
        else
            list->setCurrentIndex(keep >= 0 ? keep : (list->count() > 0 ? 0 : -1));
    }
    if (list->currentIndex() < 0)
        return;
    // A search reads the chosen device once: further answers (the same
    // device again, other devices) send nothing.
    if (keep >= 0 && readSentForScan)
        return;
    selectDevice(list->currentIndex());
}

void LVX_Widget::on_comboBox_devName_currentIndexChanged(int index)
{
    selectDevice(index);
}

void LVX_Widget::selectDevice(int index)
{
    QComboBox *const list = ui->comboBox_devName;
    if (index < 0 || index >= list->count())
        return;
    const quint32 ipValue = list->itemData(index, IpRole).toUInt();
    const QHostAddress ip(ipValue);
    const QString address = ip.toString();
    chooseOnlyDevice = false;
    probingRemembered = false;
    workData->setTarget(address, uchar(list->itemData(index, Address1Role).toInt()),
                        uchar(list->itemData(index, Address2Role).toInt()));
    workData->sendReadAll(cInterface);
    readSentForScan = true;
    showWorkArea(true);
    watchChosenDevice();
    rememberChosenDevice();

    // The settings window starts from the device's address on a /24 network
    // with the gateway at .1; a device on the serial line has no address to
    // offer, so the fields keep what they hold.
    const QStringList octets = address.split(QLatin1Char('.'));
    if (ipValue != 0 && octets.size() > 3) {
        settingsPanel->setAddressFields(address, QStringLiteral("255.255.255.0"),
                                        octets.mid(0, 3).join(QLatin1Char('.')) +
                                            QLatin1String(".1"));
    }
}

void LVX_Widget::on_btn_settings_clicked()
{
    settingsPanel->show();
}

void LVX_Widget::on_btn_lock_clicked()
{
    const uint8_t state = nextLockState;
    workData->sendLock(cInterface, state);
    showLockState(state != 0);
}

void LVX_Widget::showLockState(bool locked)
{
    nextLockState = locked ? 0 : 1;
    deviceLocked = locked;
    updateWorkAreaAccess();
    if (locked) {
        lvstyle::setStyleSheetIfChanged(ui->btn_lock, yellowButtonStyle);
        ui->btn_lock->setText(languageIndex == 1 ? QStringLiteral("锁定") : tr("LOCK"));
    } else {
        lvstyle::setStyleSheetIfChanged(ui->btn_lock, greenButtonStyle);
        ui->btn_lock->setText(languageIndex == 1 ? QStringLiteral("未锁定") : tr("UNLOCK"));
    }
}

void LVX_Widget::updateWorkAreaAccess()
{
    const bool closed = deviceLocked || linkOffline;
    ui->groupBox_control->setEnabled(!closed);
    // A locked or silent device looks it: the work area is dimmed behind the
    // yellow lock button or the offline banner. Otherwise it is drawn as it
    // always was.
    const bool dimmed = ui->groupBox_control->graphicsEffect() != nullptr;
    if (closed && !dimmed) {
        auto *dim = new QGraphicsOpacityEffect(ui->groupBox_control);
        dim->setObjectName(QStringLiteral("lockedDim"));
        dim->setOpacity(0.4);
        ui->groupBox_control->setGraphicsEffect(dim);
    } else if (!closed && dimmed) {
        ui->groupBox_control->setGraphicsEffect(nullptr);
    }
}

void LVX_Widget::on_comboBox_language_activated(int index)
{
    languageIndex = index;
    const bool chinese = index != 0;
    // Installed afresh, so that the switch also works when the start-up could not
    // load a catalogue and went on without a translator.
    QTranslator &translator = lvTranslator();
    QCoreApplication::removeTranslator(&translator);
    // A catalogue that cannot be loaded leaves the translator empty: the
    // English source texts show, and the choice is still remembered.
    (void)translator.load(QLatin1String(chinese ? lvChineseCatalogue : lvEnglishCatalogue));
    QCoreApplication::installTranslator(&translator);
    ui->retranslateUi(this);
    QSettings().setValue(QStringLiteral("Language"),
                         chinese ? QStringLiteral("CN") : QStringLiteral("EN"));
    settingsPanel->retranslate();
    fillComboBoxes();
    showLockState(nextLockState == 0);
    showVersion();
    setModeButtonTips();
    showLinkState();
}

void LVX_Widget::selectLanguageItem(const QString &value)
{
    // setCurrentIndex does not emit activated, so the language stays as installed.
    ui->comboBox_language->setCurrentIndex(value == QLatin1String("CN") ? 1 : 0);
}

void LVX_Widget::showDeviceName(const QString &name)
{
    // The factory name is shown as the product's name.
    const bool factoryName = name == QLatin1String("LV4420") || name == QLatin1String("lv4420");
    operatoredits::showReported(ui->lineEdit_custom_name,
                                factoryName ? QStringLiteral("QUAD SPLIT") : name);
}

void LVX_Widget::on_lineEdit_custom_name_editingFinished()
{
    // A name put into the field by a status reply goes nowhere.
    if (!applyingStatus)
        workData->sendCustomName(cInterface, ui->lineEdit_custom_name->text());
}

void LVX_Widget::showWorkArea(bool show)
{
    QWidget *const parts[] = {ui->btn_layout,    ui->btn_switcher,  ui->btn_umd_overlay,
                              ui->btn_audio,     ui->btn_colors,    ui->btn_controls,
                              ui->groupBox_mode, ui->stackedWidget, ui->groupBox_7};
    for (QWidget *part : parts)
        part->setVisible(show);
    // The containers' layouts keep the size hints they last read: parts
    // hidden before the window is first laid out would otherwise still count,
    // and the splitters would share the height out by stale hints.
    if (!show) {
        for (QWidget *part : parts) {
            for (QWidget *widget = part; widget && widget != this; widget = widget->parentWidget())
                widget->updateGeometry();
        }
    }
    ui->lineEdit_custom_name->hide();
    // A shown work area asks for more room: the window stays on its screen.
    if (show && screenArea.isValid())
        fitScreenArea();
}
