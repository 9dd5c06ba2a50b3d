// The controls page: output format, format-status and time-code switches,
// and the factory default and custom presets.

#include "panel/lvx_widget.h"

#include "protocol/commandtable.h"
#include "protocol/linkmonitor.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/tables.h"
#include "ui_lvx_widget.h"

#include <QPointer>

namespace
{

constexpr int Windows = 16;
constexpr int FormatStatusAttribute = 0x5D;
constexpr int TimeCodeAttribute = 0x5E;
// How long the link label says a save was done.
constexpr int SavedNoteMs = 4000;

} // namespace

void LVX_Widget::setAllFormatStatus(bool on)
{
    allFormatStatusOn = on;
    showSwitchState(ui->btn_all_osd_enable, on);
    for (int window = 1; window <= Windows; ++window)
        setTileAttribute(FormatStatusAttribute, window, on ? 1 : 0);
}

void LVX_Widget::setAllTimeCode(bool on)
{
    allTimeCodeOn = on;
    showSwitchState(ui->btn_all_time_code_enable, on);
    for (int window = 1; window <= Windows; ++window)
        setTileAttribute(TimeCodeAttribute, window, on ? 1 : 0);
}

void LVX_Widget::on_comboBox_output_format_activated(int index)
{
    if (!applyingStatus && index >= 0 && index < outputFormatCodes.size())
        workData->sendOutputFormat(cInterface, outputFormatCodes.at(index));
}

void LVX_Widget::on_btn_all_osd_enable_clicked()
{
    setAllFormatStatus(!allFormatStatusOn);
    workData->sendFormatStatusEnable(cInterface, allFormatStatusOn ? 1 : 0);
}

void LVX_Widget::on_btn_all_time_code_enable_clicked()
{
    setAllTimeCode(!allTimeCodeOn);
    workData->sendTimeCodeEnable(cInterface, allTimeCodeOn ? 1 : 0);
}

void LVX_Widget::loadPreset(int preset, int pauseMs)
{
    if (preset == 0)
        workData->sendLoadDefault(cInterface);
    else
        workData->sendLoadCustom(cInterface, preset);
    // The window keeps handling events (replies, clicks, another preset)
    // while the device loads; it may be gone when the pause ends. The link
    // label says the panel is busy. The connection holds back every frame
    // and the heartbeat for the loading time, then reads the loaded state.
    showLinkNote(
        preset == 0 ? tr("loading the factory default…") : tr("loading Custom %1…").arg(preset), 0);
    const QPointer<LVX_Widget> self(this);
    waitProcessingEvents(pauseMs);
    if (!self)
        return;
    showLinkNote(QString(), 0);
}

void LVX_Widget::on_btn_load_default_clicked()
{
    // One stray click would wipe the whole show: ask first.
    const QPointer<LVX_Widget> self(this);
    const bool confirmed = askOkCancel(
        QStringLiteral("loadDefaultQuestion"), QStringLiteral("btn_load_default"),
        tr("Load the factory default? Every setting of the device is replaced. \nAre you "
           "sure? "));
    if (self && confirmed)
        loadPreset(0, lv::commandSpec(lv::CmdLoadDefault)->holdMs);
}

void LVX_Widget::loadCustomPreset(int preset)
{
    // Loading replaces every setting of the show as it is now: ask first.
    const QPointer<LVX_Widget> self(this);
    const bool confirmed = askOkCancel(
        QStringLiteral("loadCustomQuestion"), QStringLiteral("btn_load_custom%1").arg(preset),
        tr("Load Custom %1? Every setting of the device is replaced by the saved one. \nAre "
           "you sure? ")
            .arg(preset));
    if (self && confirmed)
        loadPreset(preset, lv::commandSpec(lv::CmdLoadCustom)->holdMs);
}

void LVX_Widget::savePreset(int preset)
{
    // What the preset held before is lost with the save: ask first.
    const QPointer<LVX_Widget> self(this);
    const bool confirmed = askOkCancel(
        QStringLiteral("saveCustomQuestion"), QStringLiteral("btn_save_to_custom%1").arg(preset),
        tr("Save the device's settings to Custom %1? What Custom %1 held is "
           "replaced. \nAre you sure? ")
            .arg(preset));
    if (!self || !confirmed)
        return;
    workData->sendSaveCustom(cInterface, preset);
    showLinkNote(tr("Saved to Custom %1").arg(preset), SavedNoteMs);
}

void LVX_Widget::on_btn_save_to_custom1_clicked()
{
    savePreset(1);
}

void LVX_Widget::on_btn_load_custom1_clicked()
{
    loadCustomPreset(1);
}

void LVX_Widget::on_btn_save_to_custom2_clicked()
{
    savePreset(2);
}

void LVX_Widget::on_btn_load_custom2_clicked()
{
    loadCustomPreset(2);
}
