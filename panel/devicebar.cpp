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
#include <QSettings>
#include <QTranslator>

void LVX_Widget::on_btn_scan_clicked() {}

void LVX_Widget::onDeviceTableChanged() {}

void LVX_Widget::on_comboBox_devName_currentIndexChanged(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_btn_settings_clicked()
{
    settingsPanel->show();
}

void LVX_Widget::on_btn_lock_clicked() {}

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
    translator.load(QLatin1String(chinese ? lvChineseCatalogue : lvEnglishCatalogue));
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
    Q_UNUSED(name)
}

void LVX_Widget::on_lineEdit_custom_name_editingFinished() {}

void LVX_Widget::showWorkArea(bool show)
{
    QWidget *const parts[] = {ui->btn_layout,    ui->btn_switcher,  ui->btn_umd_overlay,
                              ui->btn_audio,     ui->btn_colors,    ui->btn_controls,
                              ui->groupBox_mode, ui->stackedWidget, ui->groupBox_7};
    for (QWidget *part : parts)
        part->setVisible(show);
    ui->lineEdit_custom_name->hide();
}
