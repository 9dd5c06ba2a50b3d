// The controls page: output format, format-status and time-code switches,
// and the factory default and custom presets.

#include "panel/lvx_widget.h"

#include "protocol/lvx4420workdata.h"
#include "ui_lvx_widget.h"

void LVX_Widget::setAllFormatStatus(bool on)
{
    Q_UNUSED(on)
}

void LVX_Widget::setAllTimeCode(bool on)
{
    Q_UNUSED(on)
}

void LVX_Widget::on_comboBox_output_format_activated(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_btn_all_osd_enable_clicked() {}

void LVX_Widget::on_btn_all_time_code_enable_clicked() {}

void LVX_Widget::on_btn_load_default_clicked() {}

void LVX_Widget::on_btn_save_to_custom1_clicked() {}

void LVX_Widget::on_btn_load_custom1_clicked() {}

void LVX_Widget::on_btn_save_to_custom2_clicked() {}

void LVX_Widget::on_btn_load_custom2_clicked() {}
