// The UMD page: per-window label switches and texts, and the master switch.

#include "panel/lvx_widget.h"

#include "protocol/lvx4420workdata.h"
#include "ui_lvx_widget.h"

void LVX_Widget::umdSwitchClicked(int window)
{
    Q_UNUSED(window)
}

void LVX_Widget::umdTextEdited(int window)
{
    Q_UNUSED(window)
}

void LVX_Widget::setWindowUmd(int window, bool on)
{
    Q_UNUSED(window)
    Q_UNUSED(on)
}

void LVX_Widget::setAllUmd(bool on)
{
    Q_UNUSED(on)
}

void LVX_Widget::showWindowUmdText(int window, const QString &text)
{
    Q_UNUSED(window)
    Q_UNUSED(text)
}

void LVX_Widget::on_btn_all_umd_on_clicked() {}

void LVX_Widget::on_btn_sdi1_clicked()
{
    umdSwitchClicked(1);
}
void LVX_Widget::on_btn_sdi2_clicked()
{
    umdSwitchClicked(2);
}
void LVX_Widget::on_btn_sdi3_clicked()
{
    umdSwitchClicked(3);
}
void LVX_Widget::on_btn_sdi4_clicked()
{
    umdSwitchClicked(4);
}
void LVX_Widget::on_btn_sdi5_clicked()
{
    umdSwitchClicked(5);
}
void LVX_Widget::on_btn_sdi6_clicked()
{
    umdSwitchClicked(6);
}
void LVX_Widget::on_btn_sdi7_clicked()
{
    umdSwitchClicked(7);
}
void LVX_Widget::on_btn_sdi8_clicked()
{
    umdSwitchClicked(8);
}
void LVX_Widget::on_btn_sdi9_clicked()
{
    umdSwitchClicked(9);
}
void LVX_Widget::on_btn_sdi10_clicked()
{
    umdSwitchClicked(10);
}
void LVX_Widget::on_btn_sdi11_clicked()
{
    umdSwitchClicked(11);
}
void LVX_Widget::on_btn_sdi12_clicked()
{
    umdSwitchClicked(12);
}
void LVX_Widget::on_btn_sdi13_clicked()
{
    umdSwitchClicked(13);
}
void LVX_Widget::on_btn_sdi14_clicked()
{
    umdSwitchClicked(14);
}
void LVX_Widget::on_btn_sdi15_clicked()
{
    umdSwitchClicked(15);
}
void LVX_Widget::on_btn_sdi16_clicked()
{
    umdSwitchClicked(16);
}

void LVX_Widget::on_lineEdit_sdi1_editingFinished()
{
    umdTextEdited(1);
}
void LVX_Widget::on_lineEdit_sdi2_editingFinished()
{
    umdTextEdited(2);
}
void LVX_Widget::on_lineEdit_sdi3_editingFinished()
{
    umdTextEdited(3);
}
void LVX_Widget::on_lineEdit_sdi4_editingFinished()
{
    umdTextEdited(4);
}
void LVX_Widget::on_lineEdit_sdi5_editingFinished()
{
    umdTextEdited(5);
}
void LVX_Widget::on_lineEdit_sdi6_editingFinished()
{
    umdTextEdited(6);
}
void LVX_Widget::on_lineEdit_sdi7_editingFinished()
{
    umdTextEdited(7);
}
void LVX_Widget::on_lineEdit_sdi8_editingFinished()
{
    umdTextEdited(8);
}
void LVX_Widget::on_lineEdit_sdi9_editingFinished()
{
    umdTextEdited(9);
}
void LVX_Widget::on_lineEdit_sdi10_editingFinished()
{
    umdTextEdited(10);
}
void LVX_Widget::on_lineEdit_sdi11_editingFinished()
{
    umdTextEdited(11);
}
void LVX_Widget::on_lineEdit_sdi12_editingFinished()
{
    umdTextEdited(12);
}
void LVX_Widget::on_lineEdit_sdi13_editingFinished()
{
    umdTextEdited(13);
}
void LVX_Widget::on_lineEdit_sdi14_editingFinished()
{
    umdTextEdited(14);
}
void LVX_Widget::on_lineEdit_sdi15_editingFinished()
{
    umdTextEdited(15);
}
void LVX_Widget::on_lineEdit_sdi16_editingFinished()
{
    umdTextEdited(16);
}
