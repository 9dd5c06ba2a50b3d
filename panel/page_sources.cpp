// The layout page's family selector and window sources, and the switcher page.

#include "panel/lvx_widget.h"

#include "protocol/lvx4420workdata.h"
#include "ui_lvx_widget.h"

void LVX_Widget::onSourceComboChanged(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_comboBox_select_win_currentIndexChanged(int index)
{
    Q_UNUSED(index)
}

void LVX_Widget::on_btn_one_to_one_clicked() {}
