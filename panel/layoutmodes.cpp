// Layout modes and the page buttons, whose choice doubles as the device's
// working mode (SWITCHER page = switcher mode).

#include "panel/lvx_widget.h"

#include "panel/previewlayouts.h"
#include "protocol/lvx4420workdata.h"
#include "ui_lvx_widget.h"
#include "widgets/styles.h"

#include <QButtonGroup>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <array>

namespace
{
constexpr int SwitcherPage = 1;
} // namespace

void LVX_Widget::btnGrp_clicked(uint8_t idx)
{
    if (currentPage != -1) {
        const bool entersSwitcher = idx == SwitcherPage && currentPage != SwitcherPage;
        const bool leavesSwitcher = idx != SwitcherPage && currentPage == SwitcherPage;
        if (entersSwitcher || leavesSwitcher) {
            const QString question =
                entersSwitcher
                    ? tr("Exiting Multi-viewer Mode will make Loopout return to the status you "
                         "set for Switcher Mode last time. \nAre you sure? ")
                    : tr("Exiting Switcher Mode will default the Matrix to one-to-one until you "
                         "return to Switcher Mode. \nAre you sure? ");
            // A status reply only shows the device's mode: it never asks and never sends.
            if (applyingStatus)
                return;
            const QPointer<LVX_Widget> self(this);
            const bool confirmed = confirmWorkModeChange(question);
            if (!self || !confirmed)
                return;
            workData->sendWorkMode(cInterface, entersSwitcher ? 1 : 0);
        }
    }
    showPage(idx);
}

void LVX_Widget::showPage(int idx)
{
    // Only the buttons whose state changes are restyled.
    for (QAbstractButton *button : pageButtons->buttons())
        lvstyle::setStyleSheetIfChanged(button, pageButtons->id(button) == idx ? greenButtonStyle
                                                                               : greyButtonStyle);
    currentPage = idx;
    ui->stackedWidget->setCurrentIndex(idx);
}

void LVX_Widget::followWorkingMode(bool switcherMode)
{
    // The SWITCHER page is the switcher mode: a device in that mode shows
    // it, and one in multi-viewer mode leaves it for LAYOUT. Any other page
    // the operator is on stays. Nothing is asked or sent.
    int page = currentPage;
    if (switcherMode)
        page = SwitcherPage;
    else if (currentPage == SwitcherPage || currentPage < 0)
        page = 0;
    if (page != currentPage)
        showPage(page);
}

void LVX_Widget::setModeButtonTips()
{
    for (int code : lv::layoutModeCodes) {
        if (QAbstractButton *button = modeButtons->button(code))
            button->setToolTip(tr("Layout code %1").arg(code));
    }
}

bool LVX_Widget::confirmWorkModeChange(const QString &question)
{
    return askOkCancel(QStringLiteral("workModeQuestion"), QStringLiteral("btn_work_mode"),
                       question);
}

bool LVX_Widget::askOkCancel(const QString &boxName, const QString &buttonPrefix,
                             const QString &question)
{
    // The box belongs to the window, so it goes with it if the window is
    // destroyed while the question is open.
    const QPointer<QMessageBox> box = new QMessageBox(this);
    box->setObjectName(boxName);
    box->setIcon(QMessageBox::Question);
    box->setText(question);
    QPushButton *yes = box->addButton(tr("Ok"), QMessageBox::AcceptRole);
    yes->setObjectName(buttonPrefix + QLatin1String("_yes"));
    QPushButton *no = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    no->setObjectName(buttonPrefix + QLatin1String("_no"));
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    box->exec();
    if (!box)
        return false;
    const bool confirmed = box->clickedButton() == yes;
    delete box;
    return confirmed;
}

void LVX_Widget::btnGrpWinAllMode_clicked(uint8_t idx)
{
    showLayoutMode(idx);
    workData->sendLayoutMode(cInterface, idx);
}

void LVX_Widget::showLayoutMode(int code)
{
    layoutModeCode = code;
    // All buttons off but the code's own, which is lit; only buttons that
    // change are restyled.
    for (int each : lv::layoutModeCodes)
        setModeButtonImage(each, each != code);
    // All tiles hidden but those the code shows, so that a set shown again
    // is not hidden and re-shown.
    const preview::Arrangement *arrangement = preview::arrangementFor(code);
    if (!arrangement) {
        hideAllTiles();
        return;
    }
    hideTilesExcept(arrangement->set, arrangement->showClocks);
    arrangePreview(preview::familyOf(code)->windows, code);
}

void LVX_Widget::resetModeButtons()
{
    for (int code : lv::layoutModeCodes)
        setModeButtonImage(code, true);
}

void LVX_Widget::setModeButtonImage(int code, bool off)
{
    const preview::Family *family = preview::familyOf(code);
    QAbstractButton *button = modeButtons
                                  ? modeButtons->button(code)
                                  : findChild<QAbstractButton *>(preview::modeButtonName(code));
    if (!family || !button)
        return;
    // The picture sheets of every button, made once: a layout switch walks
    // all 36 buttons and restyles only the two that change.
    static const QHash<int, std::array<QString, 2>> sheets = [] {
        QHash<int, std::array<QString, 2>> all;
        for (int each : lv::layoutModeCodes) {
            const preview::Family *f = preview::familyOf(each);
            for (int state = 0; state < 2; ++state)
                all[each][std::size_t(state)] =
                    QStringLiteral(
                        "QPushButton{border:0px;image:url(:/images/mode_btn/mode_%1_%2_%3.bmp)}")
                        .arg(f->windows)
                        .arg(each - f->firstCode + 1, 2, 10, QLatin1Char('0'))
                        .arg(QLatin1String(state == 0 ? "on" : "off"));
        }
        return all;
    }();
    lvstyle::setStyleSheetIfChanged(button, sheets.value(code)[off ? 1 : 0]);
}

void LVX_Widget::resetPageButtons()
{
    for (QAbstractButton *button : pageButtons->buttons())
        lvstyle::setStyleSheetIfChanged(button, greyButtonStyle);
}
