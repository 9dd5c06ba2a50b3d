// The audio page: audio source, per-window meters and channel pairs, the
// master meter switch and the audio alarm.

#include "panel/lvx_widget.h"

#include "protocol/lvx4420workdata.h"
#include "ui_lvx_widget.h"

void LVX_Widget::setWindowAudioMeter(int window, bool on)
{
    Q_UNUSED(window)
    Q_UNUSED(on)
}

void LVX_Widget::setAllAudioMeters(bool on)
{
    Q_UNUSED(on)
}

void LVX_Widget::setAudioAlarm(bool on)
{
    Q_UNUSED(on)
}

void LVX_Widget::on_comboBox_audio_source_from_activated(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_radioButton_audio_meter_on_clicked() {}

void LVX_Widget::on_radioButton_audio_meter_off_clicked() {}

void LVX_Widget::on_comboBox_channel_activated(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_btn_all_audio_meter_on_clicked() {}

void LVX_Widget::on_btn_audio_alarm_enable_clicked() {}

void LVX_Widget::on_comboBox_windows_activated(int index)
{
    Q_UNUSED(index)
}
