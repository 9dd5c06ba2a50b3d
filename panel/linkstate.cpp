// The link label of the device bar: which link commands go over (a LAN
// address or a serial path) and whether the chosen device still answers the
// heartbeat, with passing notes (a preset loading, a save done, a command
// that could not be written).

#include "panel/lvx_widget.h"

#include "protocol/linkmonitor.h"
#include "protocol/lvx4420workdata.h"
#include "settings/setwidget.h"
#include "ui_lvx_widget.h"
#include "widgets/styles.h"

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

constexpr int SendFailureNoteMs = 5000;
constexpr int SerialClosedNoteMs = 10000;

} // namespace

void LVX_Widget::createLinkMonitor()
{
    monitor = new LinkMonitor(workData, this);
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

    connect(workData, &FourScren::sendFailed, this, &LVX_Widget::showSendFailure);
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
    // "no answer for N s" counts on while the device stays silent.
    if (state == LinkMonitor::State::Stale && !linkTextTimer->isActive())
        linkTextTimer->start();
    else if (state != LinkMonitor::State::Stale)
        linkTextTimer->stop();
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
