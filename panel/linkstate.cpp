// The link label of the device bar: which link commands go over (a LAN
// address or a serial path) and whether the chosen device still answers the
// heartbeat, with passing notes (a preset loading, a save done, a command
// that could not be written).

#include "panel/lvx_widget.h"

#include "device/deviceconnection.h"
#include "protocol/linkmonitor.h"
#include "protocol/lvx4420workdata.h"
#include "settings/setwidget.h"
#include "ui_lvx_widget.h"
#include "widgets/styles.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace
{

// One sheet for all states; the label's linkState property picks the colour.
const char *const LinkLabelStyle =
    "QLabel#label_link_state{color:white;}"
    "QLabel#label_link_state[linkState=\"online\"]{color:rgb(0,200,0);}"
    "QLabel#label_link_state[linkState=\"stale\"]{color:rgb(255,200,0);font-weight:bold;}"
    "QLabel#label_link_state[linkState=\"offline\"]{color:rgb(255,80,80);font-weight:bold;}";

// The banner across a work area closed while the device is offline: the
// offline label's red on the panel's dark background, in a larger type.
const char *const OfflineBannerStyle =
    "QLabel#label_offline_banner{color:white;background-color:rgb(150,30,30);"
    "border:2px solid rgb(255,80,80);font-size:14pt;font-weight:bold;padding:6px;}";

constexpr int SendFailureNoteMs = 5000;
constexpr int SerialClosedNoteMs = 10000;

} // namespace

void LVX_Widget::createLinkMonitor()
{
    monitor = connection->linkMonitor();
    // A window built without the program's start-up (tests, tools) reads the
    // device only when asked; the program turns the heartbeat on.
    monitor->setHeartbeatInterval(0);
    connect(monitor, &LinkMonitor::stateChanged, this, &LVX_Widget::showLinkState);
    connect(monitor, &LinkMonitor::missed, this, &LVX_Widget::showLinkState);

    linkTextTimer = new QTimer(this);
    linkTextTimer->setInterval(1000);
    connect(linkTextTimer, &QTimer::timeout, this, &LVX_Widget::showLinkState);

    linkNoteTimer = new QTimer(this);
    linkNoteTimer->setSingleShot(true);
    connect(linkNoteTimer, &QTimer::timeout, this, [this] { showLinkNote(QString(), 0); });

    // The connection passes on its protocol object's failures with its own.
    connect(connection, &DeviceConnection::sendFailed, this, &LVX_Widget::showSendFailure);
    connect(connection, &DeviceConnection::failed, this, &LVX_Widget::showNotTaken);
    connect(scanLink, &FourScren::sendFailed, this, &LVX_Widget::showSendFailure);

    ui->label_link_state->setStyleSheet(QLatin1String(LinkLabelStyle));
    ui->label_link_state->setProperty("linkState", QStringLiteral("none"));
}

void LVX_Widget::setHeartbeatInterval(int milliseconds)
{
    monitor->setHeartbeatInterval(milliseconds);
}

QString LVX_Widget::serialLinkName() const
{
    const QString path = settingsPanel->serialPath();
    return path.isEmpty() ? tr("serial line (closed)") : tr("serial %1").arg(path);
}

QString LVX_Widget::linkName() const
{
    return cInterface == 0 ? serialLinkName() : tr("LAN %1").arg(workData->targetAddress());
}

void LVX_Widget::watchChosenDevice()
{
    monitor->watch(cInterface);
    showLinkState();
}

void LVX_Widget::showLinkState()
{
    QLabel *const label = ui->label_link_state;
    const LinkMonitor::State state = monitor->state();
    QString text;
    if (state != LinkMonitor::State::None) {
        QString status;
        if (!linkNote.isEmpty()) {
            status = linkNote;
        } else if (state == LinkMonitor::State::Online) {
            status = tr("online");
        } else if (state == LinkMonitor::State::Stale) {
            status = tr("no answer for %1 s").arg((monitor->sinceLastAnswer() + 500) / 1000);
        } else {
            status = tr("offline since %1")
                         .arg(monitor->offlineSince().toString(QStringLiteral("HH:mm:ss")));
        }
        text = linkName() + QStringLiteral(" · ") + status;
    } else if (!linkNote.isEmpty()) {
        text = linkNote;
    }
    if (label->text() != text)
        label->setText(text);

    QStringList tips;
    if (!lastSendFailure.isEmpty())
        tips << tr("Last command not sent: %1").arg(lastSendFailure);
    if (!unknownLayoutNote.isEmpty())
        tips << unknownLayoutNote;
    const QString tip = tips.join(QLatin1Char('\n'));
    if (label->toolTip() != tip)
        label->setToolTip(tip);

    const QString name = LinkMonitor::stateName(state);
    lvstyle::setStyleState(label, "linkState", name);
    showOfflineLook(state == LinkMonitor::State::Offline);
    // "no answer for N s" counts on while the device stays silent.
    if (state == LinkMonitor::State::Stale && !linkTextTimer->isActive())
        linkTextTimer->start();
    else if (state != LinkMonitor::State::Stale)
        linkTextTimer->stop();
}

void LVX_Widget::showOfflineLook(bool offline)
{
    if (offline && !offlineBanner) {
        offlineBanner = new QLabel(this);
        offlineBanner->setObjectName(QStringLiteral("label_offline_banner"));
        offlineBanner->setAlignment(Qt::AlignCenter);
        offlineBanner->setWordWrap(true);
        offlineBanner->setStyleSheet(QLatin1String(OfflineBannerStyle));
        // The work area's moves and resizes carry the banner along.
        ui->groupBox_control->installEventFilter(this);
    }
    if (offline) {
        const QString text =
            tr("No answer from %1 since %2 — changes are not possible")
                .arg(linkName(), monitor->offlineSince().toString(QStringLiteral("HH:mm:ss")));
        if (offlineBanner->text() != text)
            offlineBanner->setText(text);
        placeOfflineBanner();
    }
    if (offlineBanner && offlineBanner->isVisible() != offline) {
        offlineBanner->setVisible(offline);
        if (offline)
            offlineBanner->raise();
    }
    if (linkOffline != offline) {
        linkOffline = offline;
        updateWorkAreaAccess();
    }
}

void LVX_Widget::placeOfflineBanner()
{
    if (!offlineBanner)
        return;
    // A strip across the middle of the work area, in window coordinates.
    const QWidget *area = ui->groupBox_control;
    const QRect r(area->mapTo(this, QPoint(0, 0)), area->size());
    const int height = qMax(48, offlineBanner->heightForWidth(r.width() - 40) + 16);
    offlineBanner->setGeometry(r.left() + 20, r.center().y() - height / 2, r.width() - 40, height);
}

bool LVX_Widget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->groupBox_control &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeOfflineBanner();
    return QWidget::eventFilter(watched, event);
}

void LVX_Widget::showLinkNote(const QString &text, int milliseconds)
{
    linkNote = text;
    if (!text.isEmpty() && milliseconds > 0)
        linkNoteTimer->start(milliseconds);
    else
        linkNoteTimer->stop();
    showLinkState();
}

void LVX_Widget::showLinkFault(const char *what, const QString &note, const QString &reason,
                               int milliseconds)
{
    std::fprintf(stderr, "lv4420-panel: %s: %s\n", what, reason.toLocal8Bit().constData());
    std::fflush(stderr);
    showLinkNote(note, milliseconds);
}

void LVX_Widget::showSendFailure(const QString &reason)
{
    lastSendFailure = reason;
    showLinkFault("command not sent", tr("command not sent: %1").arg(reason), reason,
                  SendFailureNoteMs);
}

void LVX_Widget::showNotTaken(const QString &attribute, const QString &reason)
{
    // The window shows the device's value again with the next reply.
    showLinkFault("not taken by the device", tr("not taken by the device: %1").arg(attribute),
                  attribute + QStringLiteral(": ") + reason, SendFailureNoteMs);
}

void LVX_Widget::showSerialClosed(const QString &reason)
{
    // Commands written now would go nowhere; the heartbeat turns the link
    // stale and offline, and this says why.
    showLinkFault("serial port closed", tr("serial port closed: %1").arg(reason), reason,
                  SerialClosedNoteMs);
}

void LVX_Widget::noteUnknownLayout(int code)
{
    unknownLayoutNote =
        code < 0 ? QString()
                 : tr("The device reports layout code %1, which this panel does not know: the "
                      "preview keeps the last known layout.")
                       .arg(code);
    showLinkState();
}
