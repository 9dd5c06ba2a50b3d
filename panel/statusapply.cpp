// Application of the device's read-all reply to every widget of the window.

#include "panel/lvx_widget.h"

#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "ui_lvx_widget.h"

void LVX_Widget::onStatusData(QByteArray frame)
{
    Q_UNUSED(frame)
}

void LVX_Widget::showOutputFormat(int code)
{
    Q_UNUSED(code)
}
