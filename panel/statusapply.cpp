// Application of the device's read-all reply to every widget of the window.
//
// Replies are applied one at a time. The application pauses with the event
// loop running, so further replies can arrive in the middle of it; such a
// reply is kept (only the newest) and applied as soon as the current one has
// ended, so the window always ends up showing the newest reply whole and
// nothing is sent back to the device in between.

#include "panel/lvx_widget.h"

#include "device/deviceconnection.h"
#include "panel/numberednames.h"
#include "panel/operatoredits.h"
#include "panel/previewlayouts.h"
#include "panel/windowcache.h"
#include "protocol/colorkinds.h"
#include "protocol/linkmonitor.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "protocol/tables.h"
#include "settings/setwidget.h"
#include "ui_lvx_widget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <utility>

namespace
{

constexpr int Windows = 16;

using numberednames::findNumberedChildren;

} // namespace

void LVX_Widget::onStatusData(QByteArray frame)
{
    // Anything shorter is not a status report: nothing changes.
    if (frame.size() < StatusPayload::MinFrameSize)
        return;

    // The device chosen in an earlier run answered: list and choose it.
    if (probingRemembered) {
        if (const std::optional<StatusPayload> status = StatusPayload::fromFrame(frame))
            listAnsweringDevice(status->deviceName);
    }
    // The device connection has taken this reply before it reaches the
    // window. A reply that left what the window shows as it was (the
    // heartbeat's reply from a device that did not change, with nothing
    // asked since) refreshes only the link label. After a command the next
    // reply is applied, so that a command the device lost or refused is
    // corrected on screen once the connection gives it up.
    if (skipIdenticalReplies && !statusApplyRunning && showsKnownState)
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

// What the window shows of a reply: the device's state as the connection
// knows it (the reply with what was asked since and is not yet shown by a
// reply), so that a reply to a read-all that left before a command never
// paints the command's value back. Without a connection state (a reply
// the connection did not take), the reply itself.
std::optional<StatusPayload> LVX_Widget::stateToShow(const QByteArray &frame) const
{
    if (const std::optional<StatusPayload> &known = connection->known())
        return known;
    return StatusPayload::fromFrame(frame);
}

// Applies one reply, the pause included. Returns false when the window was
// deleted during the pause; nothing of it may be touched then.
bool LVX_Widget::applyStatusFrame(const QByteArray &frame)
{
    std::optional<StatusPayload> shown = stateToShow(frame);
    if (!shown)
        return true;
    showsKnownState = true;
    const quint64 sentBefore = workData->commandsSent();
    const bool heartbeatReply = monitor->lastAnswerWasHeartbeat();
    const bool layoutUnchanged = shown->layoutModeCode == layoutModeCode;
    showStatusHead(*shown, layoutUnchanged);

    // The pause lets a new layout settle; the heartbeat's reply with the
    // layout unchanged needs none, so a device that changes often does not
    // keep the window in pauses.
    const QPointer<LVX_Widget> alive(this);
    if (!(heartbeatReply && layoutUnchanged))
        waitProcessingEvents(statusPauseMs);
    if (!alive)
        return false;
    // The operator changed something during the pause: the rest is shown
    // from the state known now, which holds the change, and the device is
    // read again to show what it made of it.
    if (workData->commandsSent() != sentBefore) {
        workData->sendReadAll(cInterface);
        if (std::optional<StatusPayload> now = stateToShow(frame))
            shown = std::move(now);
    }
    showStatusRest(*shown);
    return true;
}

// The part of a reply shown before the pause: the name, the UMD texts and
// the layout.
void LVX_Widget::showStatusHead(const StatusPayload &status, bool layoutUnchanged)
{
    showDeviceName(status.deviceName);
    for (int n = 1; n <= Windows; ++n)
        showWindowUmdText(n, status.windows[size_t(n - 1)].umdText);
    findStatusWidgets();
    for (int n = 1; n <= Windows; ++n)
        takeReportedUmdText(n, status.windows[size_t(n - 1)].umdText);

    // Arranging the preview restyles and resizes a whole tile set: it is done
    // again only when the layout or the preview's size changed since the last
    // reply arranged it. Codes 1 … 16 are always arranged, since they also set
    // the single tile's texts, which the UMD texts above have just replaced.
    // A code the panel does not know keeps the last preview and family
    // selector; the link label's tooltip says why.
    const bool knownLayout = preview::arrangementFor(status.layoutModeCode) != nullptr;
    noteUnknownLayout(knownLayout ? -1 : int(status.layoutModeCode));
    const int family = lv::layoutFamily(status.layoutModeCode);
    const QSize previewArea = ui->groupBox_mode->size();
    if (knownLayout && (!layoutUnchanged || previewArea != statusLayoutArea || family == 0)) {
        showLayoutMode(status.layoutModeCode);
        statusLayoutArea = previewArea;
    }
    if (knownLayout && family >= 0)
        showReportedIndex(ui->comboBox_select_win, family);
    showOutputFormat(status.outputFormatCode);
}

// The rest, shown after the pause.
void LVX_Widget::showStatusRest(const StatusPayload &status)
{
    for (int n = 1; n <= Windows; ++n) {
        const WindowStatus &window = status.windows[size_t(n - 1)];
        const size_t at = size_t(n - 1);
        setWindowUmd(n, window.umd);
        setWindowAudioMeter(n, window.audioMeter);
        windowAttrCache[windowcache::AudioMeter][at] = window.audioMeter ? 1 : 0;
        windowAttrCache[windowcache::ChannelPair][at] = window.channelPair;
        for (const lv::ColorKind &kind : lv::colorKinds) {
            const quint8 colour = window.*kind.field;
            setTileAttribute(kind.code, n, colour);
            windowAttrCache[size_t(windowcache::colourRowOf(kind.code))][at] = colour;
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
            showReportedIndex(combo, int(status.windows[at].source) - 1);
        if (QComboBox *combo = statusSwitcherSources[at])
            showReportedIndex(combo, int(status.switcherSource[at]) - 1);
    }

    followWorkingMode(status.switcherMode);
    showReportedIndex(ui->comboBox_audio_source_from, status.audioSource);
    setAllFormatStatus(status.formatStatus);
    showReportedIndex(ui->comboBox_border_color, status.border ? 1 : 0);
}

void LVX_Widget::findStatusWidgets()
{
    // The form's widgets live as long as the window: looked up once.
    if (statusWidgetsFound)
        return;
    findNumberedChildren(this, QLatin1String("comboBox_win_"), statusWindowSources);
    findNumberedChildren(this, QLatin1String("comboBox_switcher_"), statusSwitcherSources);
    findNumberedChildren(this, QLatin1String("label_multi_win_"), windowSourceLabels);
    statusWidgetsFound = true;
}

void LVX_Widget::showOutputFormat(int code)
{
    // A code of no item leaves the selector without a current item.
    showReportedIndex(ui->comboBox_output_format, outputFormatCodes.indexOf(code));
}

void LVX_Widget::showReportedIndex(QComboBox *combo, int index)
{
    heldComboIndexes->show(combo, index);
}
