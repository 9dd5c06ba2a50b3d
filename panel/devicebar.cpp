// The device bar: scanning, the device list, the settings button, the lock
// button, the language selector, the hidden custom-name field, and showing
// or hiding the work area.

#include "panel/lvx_widget.h"

#include "link/fourscren.h"
#include "panel/appcontext.h"
#include "protocol/lvx4420workdata.h"
#include "settings/setwidget.h"
#include "ui_lvx_widget.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSettings>
#include <QSignalBlocker>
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

} // namespace

void LVX_Widget::on_btn_scan_clicked()
{
    scanLink->sendBroadcast(cInterface);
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
            list->addItem(QString::fromLatin1(name.constData(), name.size()) + DeviceSeparator +
                          QHostAddress(entry.ip).toString());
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
        list->setCurrentIndex(keep >= 0 ? keep : (list->count() > 0 ? 0 : -1));
    }
    if (list->currentIndex() < 0)
        return;
    selectDevice(list->currentIndex());
    showWorkArea(true);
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
    const QHostAddress ip(list->itemData(index, IpRole).toUInt());
    const QString address = ip.toString();
    workData->setTarget(address, uchar(list->itemData(index, Address1Role).toInt()),
                        uchar(list->itemData(index, Address2Role).toInt()));
    workData->sendReadAll(cInterface);

    // The settings window starts from the device's address on a /24 network
    // with the gateway at .1.
    const QStringList octets = address.split(QLatin1Char('.'));
    if (octets.size() > 3) {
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
    ui->groupBox_control->setEnabled(!locked);
    if (locked) {
        ui->btn_lock->setStyleSheet(yellowButtonStyle);
        ui->btn_lock->setText(languageIndex == 1 ? QStringLiteral("锁定") : tr("LOCK"));
    } else {
        ui->btn_lock->setStyleSheet(greenButtonStyle);
        ui->btn_lock->setText(languageIndex == 1 ? QStringLiteral("未锁定") : tr("UNLOCK"));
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
    ui->lineEdit_custom_name->setText(factoryName ? QStringLiteral("QUAD SPLIT") : name);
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
    ui->lineEdit_custom_name->hide();
}
