// The colours page: the six colour selectors, their window selectors and
// the border switch.

#include "panel/lvx_widget.h"

#include "protocol/lvx4420workdata.h"
#include "ui_lvx_widget.h"

void LVX_Widget::on_comboBox_umd_text_color_activated(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_comboBox_umd_background_color_activated(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_comboBox_format_status_text_color_activated(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_comboBox_format_background_text_color_activated(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_comboBox_border_color_activated(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_comboBox_time_code_text_color_activated(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_comboBox_time_code_background_color_activated(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_comboBox_source_activated(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_comboBox_all_windows_activated(int index)
{
    Q_UNUSED(index)
}
