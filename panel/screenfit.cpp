// The window on the screen it opens on: placed within the screen's available
// area, and on a screen smaller than the form the window takes the area's
// size while the work area scrolls, so that the device bar and the title bar
// stay in reach.

#include "panel/lvx_widget.h"

#include "ui_lvx_widget.h"

#include <QFrame>
#include <QScrollArea>
#include <QSplitter>

namespace
{

// The device bar's widths on a screen narrower than the form: the device
// list and the three wide buttons give up some of their room.
constexpr int CompactDeviceListWidth = 240;
constexpr int CompactButtonWidth = 110;
// The form's width and its preview's; the preview never gets narrower than
// MinPreviewWidth.
constexpr int FormWidth = 1600;
constexpr int PreviewWidth = 900;
constexpr int MinPreviewWidth = 480;
constexpr int PreviewSlack = 60;

} // namespace

void LVX_Widget::placeOnScreen(const QRect &available)
{
    screenArea = available;
    fitScreenArea();
}

void LVX_Widget::fitScreenArea()
{
    const QRect available = screenArea;
    if (available.isEmpty())
        return;
    // What the window needs: its size, or more where its parts ask for more
    // (the work area once a device is found).
    const QSize needed = size().expandedTo(minimumSizeHint());
    QSize size = needed;
    if (needed.width() > available.width() || needed.height() > available.height()) {
        compactForSmallScreen();
        // The preview gives up the width the screen lacks, so that the pages
        // and their buttons stay in view; the tiles follow the preview's size.
        const int lacking = FormWidth - available.width();
        if (lacking > 0)
            ui->groupBox_mode->setMinimumWidth(
                qMax(MinPreviewWidth, PreviewWidth - lacking - PreviewSlack));
        size = needed.boundedTo(available.size());
    }
    if (size != this->size())
        resize(size);
    // Within the area: the window is frameless, so its geometry is what the
    // screen shows.
    const QPoint at = geometry().topLeft();
    move(qBound(available.left(), at.x(), available.right() + 1 - size.width()),
         qBound(available.top(), at.y(), available.bottom() + 1 - size.height()));
}

void LVX_Widget::compactForSmallScreen()
{
    QWidget *const area = ui->groupBox_control;
    auto *const splitter = qobject_cast<QSplitter *>(area->parentWidget());
    if (!splitter || workAreaScroll)
        return;
    ui->comboBox_devName->setMinimumWidth(CompactDeviceListWidth);
    for (QWidget *button :
         {static_cast<QWidget *>(ui->btn_scan), static_cast<QWidget *>(ui->btn_settings),
          static_cast<QWidget *>(ui->btn_lock)})
        button->setMinimumWidth(CompactButtonWidth);
    // The scroll area takes the work area's place in the row splitter; the
    // work area keeps its own minimum sizes and scrolls where they do not fit.
    const int index = splitter->indexOf(area);
    workAreaScroll = new QScrollArea;
    workAreaScroll->setObjectName(QStringLiteral("scrollArea_work"));
    workAreaScroll->setFrameShape(QFrame::NoFrame);
    workAreaScroll->setWidgetResizable(true);
    workAreaScroll->setStyleSheet(
        QStringLiteral("QScrollArea#scrollArea_work, QScrollArea#scrollArea_work > QWidget > "
                       "QWidget{background:transparent;}"));
    splitter->insertWidget(index, workAreaScroll);
    workAreaScroll->setWidget(area);
    // The device bar keeps its height; the rest is the work area's.
    splitter->setStretchFactor(index, 1);
    splitter->setCollapsible(index, false);
    area->show();
}
