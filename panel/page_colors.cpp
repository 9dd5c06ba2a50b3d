// The colours page: the six colour selectors, their window selectors and
// the border switch.

#include "panel/lvx_widget.h"

#include "protocol/lvx4420workdata.h"
#include "ui_lvx_widget.h"

namespace
{

constexpr int Windows = 16;

// One colour selector: its window selector, the preview attribute and the
// command it drives (both the same code), and its row of the per-window cache.
struct ColourSelector {
    QComboBox *Ui_LVX_Widget::*combo;
    QComboBox *Ui_LVX_Widget::*windowSelector;
    int code;
    void (LVX4420_workdata::*send)(uchar, int, int);
    int cacheRow;
};

enum ColourSelectorIndex {
    UmdText,
    UmdBackground,
    FormatText,
    FormatBackground,
    TimeCodeText,
    TimeCodeBackground,
};

const ColourSelector colourSelectors[] = {
    {&Ui_LVX_Widget::comboBox_umd_text_color, &Ui_LVX_Widget::comboBox_source, 0x3B,
     &LVX4420_workdata::sendUmdTextColor, 0},
    {&Ui_LVX_Widget::comboBox_umd_background_color, &Ui_LVX_Widget::comboBox_source, 0x3C,
     &LVX4420_workdata::sendUmdBackgroundColor, 1},
    {&Ui_LVX_Widget::comboBox_format_status_text_color, &Ui_LVX_Widget::comboBox_all_windows, 0x3D,
     &LVX4420_workdata::sendFormatStatusTextColor, 4},
    {&Ui_LVX_Widget::comboBox_format_background_text_color, &Ui_LVX_Widget::comboBox_all_windows,
     0x3E, &LVX4420_workdata::sendFormatStatusBackgroundColor, 5},
    {&Ui_LVX_Widget::comboBox_time_code_text_color, &Ui_LVX_Widget::comboBox_all_windows, 0x54,
     &LVX4420_workdata::sendTimeCodeTextColor, 6},
    {&Ui_LVX_Widget::comboBox_time_code_background_color, &Ui_LVX_Widget::comboBox_all_windows,
     0x55, &LVX4420_workdata::sendTimeCodeBackgroundColor, 7},
};

} // namespace

void LVX_Widget::colourChosen(int selector, int colour)
{
    const ColourSelector &s = colourSelectors[selector];
    // Window selector item 0 is "All Windows", window 0 for preview and device.
    const int window = (ui->*s.windowSelector)->currentIndex();
    if (window < 0 || window > Windows)
        return;
    setTileAttribute(s.code, window, colour);
    if (!applyingStatus) {
        (workData->*s.send)(cInterface, window, colour);
        rememberSent(s.cacheRow, window, colour);
    }
}

void LVX_Widget::loadColourSelectors(QComboBox *windowSelector, int index)
{
    // Shows one window's colours as last known; "All Windows" shows window
    // 1's. Setting an index from code sends nothing (the colour slots react
    // to the operator's choice only).
    if (index < 0 || index > Windows)
        return;
    const size_t column = size_t(index == 0 ? 0 : index - 1);
    for (const ColourSelector &s : colourSelectors) {
        if (ui->*s.windowSelector == windowSelector)
            (ui->*s.combo)->setCurrentIndex(windowAttrCache[size_t(s.cacheRow)][column]);
    }
}

void LVX_Widget::rememberSent(int row, int window, int value)
{
    // What the panel just sent is what the device now holds, until its next
    // status reply says otherwise; window 0 means all sixteen.
    std::array<uchar, 16> &cells = windowAttrCache[size_t(row)];
    if (window == 0)
        cells.fill(uchar(value));
    else if (window >= 1 && window <= Windows)
        cells[size_t(window - 1)] = uchar(value);
}

void LVX_Widget::on_comboBox_umd_text_color_activated(int index)
{
    colourChosen(UmdText, index);
}

void LVX_Widget::on_comboBox_umd_background_color_activated(int index)
{
    colourChosen(UmdBackground, index);
}

void LVX_Widget::on_comboBox_format_status_text_color_activated(int index)
{
    colourChosen(FormatText, index);
}

void LVX_Widget::on_comboBox_format_background_text_color_activated(int index)
{
    colourChosen(FormatBackground, index);
}

void LVX_Widget::on_comboBox_time_code_text_color_activated(int index)
{
    colourChosen(TimeCodeText, index);
}

void LVX_Widget::on_comboBox_time_code_background_color_activated(int index)
{
    colourChosen(TimeCodeBackground, index);
}

void LVX_Widget::on_comboBox_border_color_activated(int index)
{
    // Borders are not drawn in the preview.
    if (!applyingStatus)
        workData->sendBorderColor(cInterface, index);
}

void LVX_Widget::on_comboBox_source_activated(int index)
{
    loadColourSelectors(ui->comboBox_source, index);
}

void LVX_Widget::on_comboBox_all_windows_activated(int index)
{
    loadColourSelectors(ui->comboBox_all_windows, index);
}
