#include "tools/ctl/controller.h"

#include "device/readback.h"
#include "device/statusjson.h"

#include "device/text.h"
#include "link/frame.h"
#include "tools/ctl/output.h"
#include "tools/ctl/snapshotfile.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace
{

// Gap between frames sent in a row over UDP, so that a device reading them
// one by one keeps up.
constexpr int FrameGapMs = 2;
// A read-all request is sent up to this many times within the time-out.
constexpr int ReadAttempts = 3;
constexpr int MaxMismatchLines = 10;
// Devices listed by one scan at most.
constexpr int MaxDevices = 128;

void printLine(FILE *stream, const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void printResult(const QString &line)
{
    writeOutput(line.toLocal8Bit() + '\n');
}

QByteArray stateJson(const StatusPayload &state)
{
    return escapeJsonControls(QJsonDocument(statusToJson(state)).toJson(QJsonDocument::Indented));
}

} // namespace

Controller::Controller(const CtlOptions &options, const Plan &plan, QObject *parent)
    : QObject(parent), m_options(options), m_plan(plan)
{
    connect(&m_transport, &CtlTransport::received, this, &Controller::takeBytes);
    connect(&m_transport, &CtlTransport::failed, this, [this](const QString &message) {
        if (m_error.isEmpty())
            m_error = message;
        if (m_loop)
            m_loop->quit();
    });
}

Controller::~Controller() = default;

int Controller::run()
{
    if (m_options.dryRun)
        return dryRun();

    // A snapshot file that cannot be written is found out before anything is sent.
    SnapshotFile snapshot;
    if (m_plan.kind == Plan::Kind::SnapshotSave) {
        const QString error = snapshot.open(m_plan.file);
        if (!error.isEmpty())
            return fail(
                ExitBadArguments,
                QStringLiteral("FILE: cannot write '%1': %2").arg(escapedText(m_plan.file), error));
    }

    const QString openError =
        m_options.serialPath.isEmpty()
            ? m_transport.openUdp(m_options.localPort, !m_options.localPortChosen)
            : m_transport.openSerial(m_options.serialPath, m_options.baud);
    if (!openError.isEmpty())
        return fail(ExitTransport, openError);
    if (m_transport.isUdp() && m_options.localPort != 0 &&
        m_transport.localPort() != m_options.localPort)
        printLine(stderr, QStringLiteral("lv4420ctl: local port %1 is in use; using port %2 "
                                         "(choose one with --local-port)")
                              .arg(m_options.localPort)
                              .arg(m_transport.localPort()));

    switch (m_plan.kind) {
    case Plan::Kind::Scan:
        return settle(scan());
    case Plan::Kind::Status:
    case Plan::Kind::SnapshotSave: {
        const std::optional<StatusPayload> state = readStatus();
        if (!state)
            return noAnswer();
        const QByteArray json = stateJson(*state);
        if (m_plan.kind == Plan::Kind::Status) {
            writeOutput(json);
            return ExitDone;
        }
        const QString error = snapshot.write(json);
        if (!error.isEmpty())
            return fail(ExitOutput, QStringLiteral("FILE: cannot write '%1': %2 (the file is "
                                                   "left as it was)")
                                        .arg(escapedText(m_plan.file), error));
        return ExitDone;
    }
    case Plan::Kind::Setting:
    case Plan::Kind::SnapshotRestore: {
        sendFrames(m_plan.frames(target()));
        if (!m_error.isEmpty())
            return fail(ExitTransport, m_error);
        if (m_plan.kind == Plan::Kind::Setting && (!m_options.verify || !m_plan.readBack))
            return settle(ExitDone);
        if (m_plan.loadingMs > 0) {
            // A loading device does not answer yet; the pause starts once the
            // command has left (over serial it may wait behind others).
            if (m_error.isEmpty())
                m_error = m_transport.flush(m_options.timeoutMs);
            waitUntil(m_plan.loadingMs, [this] { return !m_error.isEmpty(); });
        }
        // Saves and loads expect nothing in particular: the device answering
        // is their read-back.
        const std::optional<StatusPayload> state = readStatus();
        if (!state)
            return noAnswer();
        return settle(check(*state));
    }
    }
    return ExitDone;
}

int Controller::dryRun()
{
    switch (m_plan.kind) {
    case Plan::Kind::Scan:
        sendFrame(lv::frames::discovery(target().iface));
        break;
    case Plan::Kind::Status:
    case Plan::Kind::SnapshotSave:
        sendFrame(lv::frames::readAll(target()));
        break;
    case Plan::Kind::Setting:
    case Plan::Kind::SnapshotRestore:
        sendFrames(m_plan.frames(target()));
        break;
    }
    return ExitDone;
}

lv::FrameTarget Controller::target() const
{
    lv::FrameTarget t;
    t.iface = m_options.serialPath.isEmpty() ? 1 : 0;
    return t;
}

void Controller::sendFrames(const QVector<QByteArray> &frames)
{
    for (const QByteArray &frame : frames)
        sendFrame(frame);
}

void Controller::sendFrame(const QByteArray &frame)
{
    if (m_options.dryRun) {
        printResult(QString::fromLatin1(lv::hexLine(frame)));
        return;
    }
    if (!m_error.isEmpty())
        return; // the line already failed: send nothing more
    if (m_framesSent++ > 0 && !m_transport.isSerial())
        waitUntil(FrameGapMs, [] { return false; });
    const QHostAddress to = m_scanning ? m_options.broadcast : m_options.device;
    const QString error = m_transport.send(frame, to, m_options.port);
    if (!error.isEmpty() && m_error.isEmpty())
        m_error = error;
}

int Controller::scan()
{
    m_scanning = true;
    sendFrame(lv::frames::discovery(target().iface));
    if (m_error.isEmpty())
        m_error = m_transport.flush(m_options.waitMs);
    // Answers come in until the wait is over; a lasting failure ends it early.
    waitUntil(m_options.waitMs, [this] { return !m_error.isEmpty(); });
    m_scanning = false;
    if (!m_error.isEmpty())
        return fail(ExitTransport, m_error);
    if (m_devices.isEmpty())
        return fail(ExitNoAnswer,
                    QStringLiteral("no device answered within %1 ms").arg(m_options.waitMs));
    return ExitDone;
}

void Controller::takeAnswer(const QByteArray &frame, const QHostAddress &from)
{
    const std::optional<DeviceEntry> d = readDiscoveryAnswer(frame, from);
    if (!d || m_devices.size() >= MaxDevices)
        return;
    for (const DeviceEntry &known : m_devices) {
        if (known.sameDevice(*d))
            return; // the same device answering again keeps its one line
    }
    m_devices.append(*d);
    const QString address =
        m_transport.isSerial() ? m_options.serialPath : QHostAddress(d->ip).toString();
    // The name is the device's own: escaped, it cannot forge lines or fields.
    // Every byte counts, a zero byte too (QString::fromLatin1 of a QByteArray
    // would end the name there under Qt 5).
    const QByteArray name = d->nameBytes();
    const QString nameText = QString::fromLatin1(name.constData(), name.size());
    if (m_options.json) {
        // For scripts that write a gateway's settings for each device.
        QJsonObject entry{{QStringLiteral("name"), nameText}};
        if (m_transport.isSerial()) {
            entry.insert(QStringLiteral("serial"), m_options.serialPath);
            entry.insert(QStringLiteral("baud"), m_options.baud);
        } else {
            entry.insert(QStringLiteral("address"), address);
            entry.insert(QStringLiteral("port"), m_options.port);
        }
        printResult(QString::fromUtf8(
            escapeJsonControls(QJsonDocument(entry).toJson(QJsonDocument::Compact))));
        return;
    }
    printResult(escapedText(nameText) + QLatin1Char('\t') + escapedText(address));
}

void Controller::takeBytes(const QByteArray &bytes, const QHostAddress &from)
{
    if (m_scanning) {
        m_readers.collect(from, 0, bytes.constData(), int(bytes.size()),
                          [this, from](const QByteArray &frame) { takeAnswer(frame, from); });
        return;
    }
    // Over UDP only the device asked may answer.
    if (!m_transport.isSerial() && from.toIPv4Address() != m_options.device.toIPv4Address())
        return;
    m_readers.collect(from, 0, bytes.constData(), int(bytes.size()),
                      [this](const QByteArray &frame) { takeStatus(frame); });
}

void Controller::takeStatus(const QByteArray &frame)
{
    if (!lv::isReadAllReply(frame))
        return;
    if (const std::optional<StatusPayload> state = StatusPayload::fromFrame(frame)) {
        m_status = state;
        if (m_loop)
            m_loop->quit();
    }
}

std::optional<StatusPayload> Controller::readStatus()
{
    m_status.reset();
    const int slice = std::max(1, m_options.timeoutMs / ReadAttempts);
    for (int attempt = 0; attempt < ReadAttempts && !m_status && m_error.isEmpty(); ++attempt) {
        sendFrame(lv::frames::readAll(target()));
        // Over serial the request waits behind everything sent before it; the
        // time for the answer starts once it has left.
        if (m_error.isEmpty())
            m_error = m_transport.flush(m_options.timeoutMs);
        // The last attempt waits for what is left of the time-out (at least
        // the slice, so that a short time-out still gets its full wait).
        const int ms = attempt == ReadAttempts - 1
                           ? std::max(slice, m_options.timeoutMs - slice * attempt)
                           : slice;
        waitUntil(ms, [this] { return m_status.has_value() || !m_error.isEmpty(); });
    }
    return m_status;
}

int Controller::check(const StatusPayload &state)
{
    // A command the device took changes nothing of its reply.
    const QStringList unmet = unshownChanges(state, m_plan.frames(target()), m_plan.switcherMode);
    if (unmet.isEmpty())
        return ExitDone;
    for (int i = 0; i < unmet.size() && i < MaxMismatchLines; ++i)
        printLine(stderr, QStringLiteral("lv4420ctl: ") + unmet[i]);
    if (unmet.size() > MaxMismatchLines)
        printLine(stderr, QStringLiteral("lv4420ctl: ... and %1 more differences")
                              .arg(unmet.size() - MaxMismatchLines));
    // The route command means windows or outputs depending on the work mode.
    const bool windowSource = unmet.first().startsWith(QLatin1String("windows[")) &&
                              unmet.first().contains(QLatin1String(".source ("));
    const bool output = unmet.first().startsWith(QLatin1String("switcher["));
    if (m_plan.kind == Plan::Kind::Setting && windowSource && state.switcherMode)
        printLine(stderr, QStringLiteral("lv4420ctl: the device is in switcher mode, where "
                                         "routes go to outputs (see work-mode)"));
    if (m_plan.kind == Plan::Kind::Setting && output && !state.switcherMode)
        printLine(stderr, QStringLiteral("lv4420ctl: the device is in multi-viewer mode, where "
                                         "routes go to windows (see work-mode)"));
    return ExitMismatch;
}

int Controller::settle(int code)
{
    const QString error = m_error.isEmpty() ? m_transport.flush(m_options.timeoutMs) : m_error;
    if (!error.isEmpty())
        return fail(ExitTransport, error);
    return code;
}

int Controller::noAnswer()
{
    if (!m_error.isEmpty())
        return fail(ExitTransport, m_error);
    const QString where =
        m_transport.isSerial()
            ? m_options.serialPath
            : QStringLiteral("%1:%2").arg(m_options.device.toString()).arg(m_options.port);
    return fail(
        ExitNoAnswer,
        QStringLiteral("no answer from %1 within %2 ms").arg(where).arg(m_options.timeoutMs));
}

int Controller::fail(int code, const QString &message)
{
    printLine(stderr, QStringLiteral("lv4420ctl: ") + message);
    return code;
}

void Controller::waitUntil(int ms, const std::function<bool()> &done)
{
    if (done())
        return;
    // A deadline, not the timer's state, ends the wait: a timer given a
    // negative interval never starts, yet reads as active, and one may fire a
    // little early.
    const QDeadlineTimer deadline(std::max(ms, 0), Qt::PreciseTimer);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QEventLoop *outer = m_loop;
    m_loop = &loop;
    for (qint64 left = deadline.remainingTime(); left > 0 && !done();
         left = deadline.remainingTime()) {
        timer.start(int(left));
        loop.exec();
    }
    m_loop = outer;
}
