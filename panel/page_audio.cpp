// The audio page: audio source, per-window meters and channel pairs, the
// master meter switch and the audio alarm.

#include "panel/lvx_widget.h"

#include "protocol/lvx4420workdata.h"
#include "ui_lvx_widget.h"

namespace
{

constexpr int Windows = 16;
constexpr int AudioMeterAttribute = 0x37;
// Rows of the per-window cache read by this page.
constexpr int MeterRow = 2;
constexpr int ChannelRow = 3;

} // namespace

void LVX_Widget::setWindowAudioMeter(int window, bool on)
{
    if (window < 1 || window > Windows)
        return;
    if (!audioBulkApplying)
        audioMeterChoices[window] = on;
    setTileAttribute(AudioMeterAttribute, window, on ? 1 : 0);
}

void LVX_Widget::setAllAudioMeters(bool on)
{
    allAudioMeterOn = on;
    showSwitchState(ui->btn_all_audio_meter_on, on);
    // The same rule as the UMD master: a window switched off by its own
    // choice stays off, and the master records no choices.
    for (int window = 1; window <= Windows; ++window) {
        const auto choice = audioMeterChoices.constFind(window);
        if (choice != audioMeterChoices.constEnd() && !choice.value())
            continue;
        audioBulkApplying = true;
        setWindowAudioMeter(window, allAudioMeterOn);
        audioBulkApplying = false;
    }
}

void LVX_Widget::setAudioAlarm(bool on)
{
    audioAlarmOn = on;
    showSwitchState(ui->btn_audio_alarm_enable, on);
}

void LVX_Widget::on_comboBox_audio_source_from_activated(int index)
{
    if (!applyingStatus)
        workData->sendAudioSource(cInterface, index);
}

void LVX_Widget::on_radioButton_audio_meter_on_clicked()
{
    const int window = ui->comboBox_windows->currentIndex() + 1;
    if (window < 1 || window > Windows)
        return;
    setWindowAudioMeter(window, true);
    if (!applyingStatus) {
        workData->sendAudioMeterSwitch(cInterface, window, 1);
        rememberSent(MeterRow, window, 1);
    }
}

void LVX_Widget::on_radioButton_audio_meter_off_clicked()
{
    const int window = ui->comboBox_windows->currentIndex() + 1;
    if (window < 1 || window > Windows)
        return;
    setWindowAudioMeter(window, false);
    if (!applyingStatus) {
        workData->sendAudioMeterSwitch(cInterface, window, 0);
        rememberSent(MeterRow, window, 0);
    }
}

void LVX_Widget::on_comboBox_channel_activated(int index)
{
    const int window = ui->comboBox_windows->currentIndex() + 1;
    if (window < 1 || window > Windows || applyingStatus)
        return;
    workData->sendWindowAudioChannel(cInterface, window, index);
    rememberSent(ChannelRow, window, index);
}

void LVX_Widget::on_btn_all_audio_meter_on_clicked()
{
    setAllAudioMeters(!allAudioMeterOn);
    workData->sendAllAudioMeters(cInterface, allAudioMeterOn ? 1 : 0);
}

void LVX_Widget::on_btn_audio_alarm_enable_clicked()
{
    setAudioAlarm(!audioAlarmOn);
    workData->sendAudioAlarmEnable(cInterface, audioAlarmOn ? 1 : 0);
}

void LVX_Widget::on_comboBox_windows_activated(int index)
{
    // Shows the chosen window's meter and channel pair as last known; sends nothing.
    if (index < 0 || index >= Windows)
        return;
    const bool meterOn = windowAttrCache[MeterRow][size_t(index)] != 0;
    (meterOn ? ui->radioButton_audio_meter_on : ui->radioButton_audio_meter_off)->setChecked(true);
    ui->comboBox_channel->setCurrentIndex(windowAttrCache[ChannelRow][size_t(index)]);
}
