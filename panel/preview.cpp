// The preview of the device's screen layout: the tile sets, their
// arrangement per layout mode, and the routing of attributes to the tiles.

#include "panel/lvx_widget.h"

#include "ui_lvx_widget.h"
#include "widgets/modegroupbox.h"

void LVX_Widget::buildPreview() {}

void LVX_Widget::hideAllTiles() {}

void LVX_Widget::setTileAttribute(int code, int window, int value, const QString &text)
{
    Q_UNUSED(code)
    Q_UNUSED(window)
    Q_UNUSED(value)
    Q_UNUSED(text)
}

void LVX_Widget::btnGrpWin1Mode_clicked(uint8_t idx)
{
    Q_UNUSED(idx)
}
void LVX_Widget::btnGrpWin4Mode_clicked(uint8_t idx)
{
    Q_UNUSED(idx)
}
void LVX_Widget::btnGrpWin6Mode_clicked(uint8_t idx)
{
    Q_UNUSED(idx)
}
void LVX_Widget::btnGrpWin8Mode_clicked(uint8_t idx)
{
    Q_UNUSED(idx)
}
void LVX_Widget::btnGrpWin9Mode_clicked(uint8_t idx)
{
    Q_UNUSED(idx)
}
void LVX_Widget::btnGrpWin10Mode_clicked(uint8_t idx)
{
    Q_UNUSED(idx)
}
void LVX_Widget::btnGrpWin11Mode_clicked(uint8_t idx)
{
    Q_UNUSED(idx)
}
void LVX_Widget::btnGrpWin12Mode_clicked(uint8_t idx)
{
    Q_UNUSED(idx)
}
void LVX_Widget::btnGrpWin16Mode_clicked(uint8_t idx)
{
    Q_UNUSED(idx)
}
