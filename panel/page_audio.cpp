// The audio page: audio source, per-window meters and channel pairs, the
// master meter switch and the audio alarm.

#include "panel/lvx_widget.h"

#include "panel/masterswitch.h"
#include "panel/windowcache.h"
#include "protocol/lvx4420workdata.h"
#include "ui_lvx_widget.h"

namespace
{

constexpr int Windows = 16;
constexpr int AudioMeterAttribute = 0x37;

} // namespace

void LVX_Widget::setWindowAudioMeter(int window, bool on)
{
    if (window < 1 || window > Windows)
        return;
    // Only a change made outside the master's pass counts as the window's own choice. Recording
    // the master's changes too would make every window it switched off look individually switched
    // off, and the next master "on" would skip them all.
    if (!audioBulkApplying)
        audioMeterChoices[window] = on;
    setTileAttribute(AudioMeterAttribute, window, on ? 1 : 0);
}

void LVX_Widget::setAllAudioMeters(bool on)
{
    // Set before the pass below, because the lambda reads this member for each window. With window
    // 3 switched off by its own choice, turning the master off and on again changes the other
    // fifteen and leaves window 3 off.
    allAudioMeterOn = on;
    showSwitchState(ui->btn_all_audio_meter_on, on);
    followMasterSwitch(audioMeterChoices, audioBulkApplying, Windows,
                       [this](int window) { setWindowAudioMeter(window, allAudioMeterOn); });
}

void LVX_Widget::setAudioAlarm(bool on)
{
    audioAlarmOn = on;
    showSwitchState(ui->btn_audio_alarm_enable, on);
}

void LVX_Widget::on_comboBox_audio_source_from_activated(int index)
{
    // While a reply is being applied, nothing is sent back to the device.
    if (!applyingStatus)
        workData->sendAudioSource(cInterface, index);
}

void LVX_Widget::on_radioButton_audio_meter_on_clicked()
{
    // List items count from 0 and windows from 1: item 4 is window 5. With nothing selected the
    // index is -1, which gives window 0 and ends here.
    const int window = ui->comboBox_windows->currentIndex() + 1;
    if (window < 1 || window > Windows)
        return;
    setWindowAudioMeter(window, true);
    if (!applyingStatus) {
        workData->sendAudioMeterSwitch(cInterface, window, 1);
        // Keeps the cache in step, so that choosing this window again shows the state just sent.
        rememberSent(windowcache::AudioMeter, window, 1);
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
        rememberSent(windowcache::AudioMeter, window, 0);
    }
}

void LVX_Widget::on_comboBox_channel_activated(int index)
{
    const int window = ui->comboBox_windows->currentIndex() + 1;
    if (window < 1 || window > Windows || applyingStatus)
        return;
    workData->sendWindowAudioChannel(cInterface, window, index);
    rememberSent(windowcache::ChannelPair, window, index);
}

void LVX_Widget::on_btn_all_audio_meter_on_clicked()
{
    // The toggle comes first, so the command carries the new state: from on, the member becomes
    // false and 0 is sent.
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
    // The cache column is the list index itself, window - 1. Checking a radio button from code
    // emits no clicked signal, so the slots that send the meter switch do not run.
    const bool meterOn = windowAttrCache[windowcache::AudioMeter][size_t(index)] != 0;
    (meterOn ? ui->radioButton_audio_meter_on : ui->radioButton_audio_meter_off)->setChecked(true);
    showReportedIndex(ui->comboBox_channel,
                      windowAttrCache[windowcache::ChannelPair][size_t(index)]);
}
