// Layout modes and the page buttons, whose choice doubles as the device's
// working mode (SWITCHER page = switcher mode).

#include "panel/lvx_widget.h"

#include "protocol/lvx4420workdata.h"
#include "ui_lvx_widget.h"

#include <QButtonGroup>

void LVX_Widget::btnGrp_clicked(uint8_t idx)
{
    Q_UNUSED(idx)
}

void LVX_Widget::btnGrpWinAllMode_clicked(uint8_t idx)
{
    Q_UNUSED(idx)
}

void LVX_Widget::showLayoutMode(int code)
{
    Q_UNUSED(code)
}

void LVX_Widget::resetModeButtons() {}

void LVX_Widget::resetPageButtons()
{
    for (QAbstractButton *button : pageButtons->buttons())
        button->setStyleSheet(greyButtonStyle);
}
