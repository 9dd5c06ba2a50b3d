// The colours page: the six colour selectors, their window selectors and
// the border switch.

#include "panel/lvx_widget.h"

#include "panel/windowcache.h"
#include "protocol/colorkinds.h"
#include "protocol/lvx4420workdata.h"
#include "ui_lvx_widget.h"

#include <iterator>

namespace
{

constexpr int Windows = 16;

// One colour selector and its window selector, in the order of the device's
// colour kinds (lv::colorKinds), which give the command code (also the
// preview attribute) and, through windowcache, the row of the per-window cache.
struct ColourSelector {
    QComboBox *Ui_LVX_Widget::*combo;
    QComboBox *Ui_LVX_Widget::*windowSelector;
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
    {&Ui_LVX_Widget::comboBox_umd_text_color, &Ui_LVX_Widget::comboBox_source},
    {&Ui_LVX_Widget::comboBox_umd_background_color, &Ui_LVX_Widget::comboBox_source},
    {&Ui_LVX_Widget::comboBox_format_status_text_color, &Ui_LVX_Widget::comboBox_all_windows},
    {&Ui_LVX_Widget::comboBox_format_background_text_color, &Ui_LVX_Widget::comboBox_all_windows},
    {&Ui_LVX_Widget::comboBox_time_code_text_color, &Ui_LVX_Widget::comboBox_all_windows},
    {&Ui_LVX_Widget::comboBox_time_code_background_color, &Ui_LVX_Widget::comboBox_all_windows},
};
static_assert(std::size(colourSelectors) == lv::colorKinds.size(), "one selector per colour kind");

} // namespace

void LVX_Widget::colourChosen(int selector, int colour)
{
    const ColourSelector &s = colourSelectors[selector];
    const lv::ColorKind &kind = lv::colorKinds[size_t(selector)];
    // Window selector item 0 is "All Windows", window 0 for preview and device.
    const int window = (ui->*s.windowSelector)->currentIndex();
    if (window < 0 || window > Windows)
        return;
    setTileAttribute(kind.code, window, colour);
    if (!applyingStatus) {
        workData->sendColor(cInterface, kind, window, colour);
        rememberSent(windowcache::colourRowOf(kind.code), window, colour);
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
    for (size_t k = 0; k < lv::colorKinds.size(); ++k) {
        const ColourSelector &s = colourSelectors[k];
        const int row = windowcache::colourRowOf(lv::colorKinds[k].code);
        if (ui->*s.windowSelector == windowSelector)
            showReportedIndex(ui->*s.combo, windowAttrCache[size_t(row)][column]);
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
