// Application of the device's read-all reply to every widget of the window.
//
// Replies are applied one at a time. The application pauses with the event
// loop running, so further replies can arrive in the middle of it; such a
// reply is kept (only the newest) and applied as soon as the current one has
// ended, so the window always ends up showing the newest reply whole and
// nothing is sent back to the device in between.

#include "panel/lvx_widget.h"

#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "protocol/tables.h"
#include "settings/setwidget.h"
#include "ui_lvx_widget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <utility>

namespace
{

constexpr int Windows = 16;

// The six per-window colours: preview attribute (= command code), row of the
// window attribute cache, and the reported value.
struct ColourField {
    int code;
    int cacheRow;
    quint8 WindowStatus::*value;
};
constexpr ColourField colourFields[] = {
    {lv::CmdUmdTextColor, 0, &WindowStatus::umdTextColor},
    {lv::CmdUmdBackgroundColor, 1, &WindowStatus::umdBackgroundColor},
    {lv::CmdFormatStatusTextColor, 4, &WindowStatus::formatTextColor},
    {lv::CmdFormatStatusBackgroundColor, 5, &WindowStatus::formatBackgroundColor},
    {lv::CmdTimeCodeTextColor, 6, &WindowStatus::timeCodeTextColor},
    {lv::CmdTimeCodeBackgroundColor, 7, &WindowStatus::timeCodeBackgroundColor},
};
constexpr int AudioMeterRow = 2;
constexpr int ChannelPairRow = 3;

// Fills `byWindow` with the child widgets of type T whose object name
// contains `prefix` followed by a window number N = 1 … 16 (at N - 1).
template <typename T>
void findNumberedChildren(const QWidget *root, QLatin1String prefix,
                          std::array<T *, Windows> &byWindow)
{
    for (T *widget : root->findChildren<T *>()) {
        QString name = widget->objectName();
        if (!name.contains(prefix))
            continue;
        bool ok = false;
        const int number = name.remove(prefix).toInt(&ok);
        if (ok && number >= 1 && number <= Windows)
            byWindow[size_t(number - 1)] = widget;
    }
}

} // namespace

void LVX_Widget::onStatusData(QByteArray frame)
{
    // Anything shorter is not a status report: nothing changes.
    if (frame.size() < StatusPayload::MinFrameSize)
        return;

    pendingStatusFrame = std::move(frame);
    if (statusApplyRunning)
        return; // the running application takes it up when it ends

    statusApplyRunning = true;
    applyingStatus = true;
    while (!pendingStatusFrame.isEmpty()) {
        const QByteArray next = std::exchange(pendingStatusFrame, QByteArray());
        if (!applyStatusFrame(next))
            return; // the window was deleted during the pause
    }
    applyingStatus = false;
    statusApplyRunning = false;
}

// Applies one reply, the pause included. Returns false when the window was
// deleted during the pause; nothing of it may be touched then.
bool LVX_Widget::applyStatusFrame(const QByteArray &frame)
{
    const std::optional<StatusPayload> decoded = StatusPayload::fromFrame(frame);
    if (!decoded)
        return true;
    const StatusPayload &status = *decoded;
    statusData = reinterpret_cast<const uchar *>(status.raw.constData());

    showDeviceName(status.deviceName);
    for (int n = 1; n <= Windows; ++n)
        showWindowUmdText(n, status.windows[size_t(n - 1)].umdText);
    findStatusWidgets();
    for (int n = 1; n <= Windows; ++n) {
        if (QLineEdit *edit = statusUmdFields[size_t(n - 1)])
            edit->setText(status.windows[size_t(n - 1)].umdText);
    }

    // Arranging the preview restyles and resizes a whole tile set: it is done
    // again only when the layout or the preview's size changed since the last
    // reply arranged it. Codes 1 … 16 are always arranged, since they also set
    // the single tile's texts, which the UMD texts above have just replaced.
    const QSize previewArea = ui->groupBox_mode->size();
    if (status.layoutModeCode != layoutModeCode || previewArea != statusLayoutArea ||
        lv::layoutFamily(status.layoutModeCode) == 0) {
        showLayoutMode(status.layoutModeCode);
        statusLayoutArea = previewArea;
    }
    // A code of no family leaves the family selector as it is.
    const int family = lv::layoutFamily(status.layoutModeCode);
    if (family >= 0)
        ui->comboBox_select_win->setCurrentIndex(family);
    showOutputFormat(status.outputFormatCode);

    const QPointer<LVX_Widget> alive(this);
    waitProcessingEvents(statusPauseMs);
    if (!alive)
        return false;

    for (int n = 1; n <= Windows; ++n) {
        const WindowStatus &window = status.windows[size_t(n - 1)];
        const size_t at = size_t(n - 1);
        setWindowUmd(n, window.umd);
        setWindowAudioMeter(n, window.audioMeter);
        windowAttrCache[AudioMeterRow][at] = window.audioMeter ? 1 : 0;
        windowAttrCache[ChannelPairRow][at] = window.channelPair;
        for (const ColourField &field : colourFields) {
            const quint8 colour = window.*field.value;
            setTileAttribute(field.code, n, colour);
            windowAttrCache[size_t(field.cacheRow)][at] = colour;
        }
    }

    // The audio and colour selectors show the values of the window their
    // window selector shows ("All Windows" shows window 1's).
    on_comboBox_windows_activated(qMax(0, ui->comboBox_windows->currentIndex()));
    on_comboBox_source_activated(qMax(0, ui->comboBox_source->currentIndex()));
    on_comboBox_all_windows_activated(qMax(0, ui->comboBox_all_windows->currentIndex()));

    setAllAudioMeters(status.allAudioMeters);
    setAllUmd(status.allUmd);
    setAllTimeCode(status.timeCode);
    setAudioAlarm(status.audioAlarm);
    showLockState(status.locked);
    settingsPanel->showNetworkMode(status.dhcp ? 1 : 0);

    // Sources of 0 or above 16 give an index of no item: the selector shows none.
    for (int n = 1; n <= Windows; ++n) {
        const size_t at = size_t(n - 1);
        if (QComboBox *combo = statusWindowSources[at])
            combo->setCurrentIndex(int(status.windows[at].source) - 1);
        if (QComboBox *combo = statusSwitcherSources[at])
            combo->setCurrentIndex(int(status.switcherSource[at]) - 1);
    }

    btnGrp_clicked(status.switcherMode ? 1 : 0);
    ui->comboBox_audio_source_from->setCurrentIndex(status.audioSource);
    setAllFormatStatus(status.formatStatus);
    ui->comboBox_border_color->setCurrentIndex(status.border ? 1 : 0);
    statusData = nullptr;
    return true;
}

void LVX_Widget::findStatusWidgets()
{
    // The form's widgets live as long as the window: looked up once.
    if (statusWidgetsFound)
        return;
    findNumberedChildren(this, QLatin1String("lineEdit_sdi"), statusUmdFields);
    findNumberedChildren(this, QLatin1String("comboBox_win_"), statusWindowSources);
    findNumberedChildren(this, QLatin1String("comboBox_switcher_"), statusSwitcherSources);
    statusWidgetsFound = true;
}

void LVX_Widget::showOutputFormat(int code)
{
    // A code of no item leaves the selector without a current item.
    ui->comboBox_output_format->setCurrentIndex(outputFormatCodes.indexOf(code));
}
