/*
 * Holds the router view of one device: the input behind each output, the labels of both, and locks
 * owned by client ids. A caller first asks a check method and then the matching setter, which
 * indexes its arrays without testing the range again. Routes leave as frames through m_send and
 * come back through the device connection, whose changes flush() compares with the last snapshot
 * to emit only the differences. A salvo stays in m_salvos from takeRoutes() until settleSalvos()
 * or expireSalvos() calls its done callback.
 */
#include "tools/gateway/routerstate.h"

#include "device/deviceconnection.h"
#include "device/devicemodel.h"
#include "device/text.h"
#include "link/frame.h"
#include "protocol/frames.h"
#include "protocol/tables.h"
#include "tools/gateway/tsl.h"

#include <QFile>
#include <QJsonArray>
#include <algorithm>
#include <utility>

namespace
{

// The deadline is tested at this interval, so a salvo can outlive it by about 100 ms.
constexpr int SalvoCheckMs = 100;

QString defaultInputLabel(int input)
{
    return QStringLiteral("SDI %1").arg(input + 1);
}

QString defaultOutputName(int output)
{
    return QStringLiteral("OUT %1").arg(output + 1);
}

bool inRange(int port)
{
    return port >= 0 && port < RouterState::Ports;
}

// One CSV field from `line` at `at` (moved past it and its comma).
QString csvField(const QString &line, int &at)
{
    // Inside quotes a comma is plain text and a doubled quote stands for one: 3,"Cam ""A"", left"
    // gives 3 and then Cam "A", left.
    QString field;
    if (at < line.size() && line.at(at) == QLatin1Char('"')) {
        for (++at; at < line.size(); ++at) {
            if (line.at(at) != QLatin1Char('"')) {
                field += line.at(at);
            } else if (at + 1 < line.size() && line.at(at + 1) == QLatin1Char('"')) {
                field += QLatin1Char('"');
                ++at;
            } else {
                ++at;
                break;
            }
        }
    } else {
        for (; at < line.size() && line.at(at) != QLatin1Char(','); ++at)
            field += line.at(at);
    }
    // Text right after a closing quote is left unread with `at` in front of it; readLabelsCsv()
    // refuses a line that has anything left after two fields.
    if (at < line.size() && line.at(at) == QLatin1Char(','))
        ++at;
    return field;
}

} // namespace

RouterState::RouterState(DeviceConnection &device, Send send, const Options &options,
                         QObject *parent)
    : QObject(parent), m_device(device), m_send(std::move(send)), m_options(options)
{
    for (int i = 0; i < Ports; ++i) {
        m_inputLabels[size_t(i)] = defaultInputLabel(i);
        m_outputNames[size_t(i)] = defaultOutputName(i);
    }
    // Changes of the status are gathered by queueFlush(), while link changes and replies are
    // handled as they arrive.
    connect(&m_device, &DeviceConnection::changed, this, &RouterState::queueFlush);
    connect(&m_device, &DeviceConnection::linkChanged, this, &RouterState::linkChanged);
    connect(&m_device, &DeviceConnection::replied, this, &RouterState::settleSalvos);
    m_salvoCheck.setInterval(SalvoCheckMs);
    connect(&m_salvoCheck, &QTimer::timeout, this, &RouterState::expireSalvos);
}

RouterState::~RouterState() = default;

void RouterState::clientGone(quint64 client)
{
    // Gathered first and told once, so a slot sees all of the client's locks already freed.
    QVector<int> freed;
    for (int o = 0; o < Ports; ++o) {
        if (m_locks[size_t(o)] == client) {
            m_locks[size_t(o)] = 0;
            freed.append(o);
        }
    }
    if (!freed.isEmpty())
        emit locksChanged(freed);
}

bool RouterState::present() const
{
    return m_present;
}

QString RouterState::deviceName() const
{
    return m_device.known() ? m_device.known()->deviceName : QString();
}

bool RouterState::switcherOutputs() const
{
    return m_device.known() && m_device.known()->switcherMode;
}

int RouterState::routeIn(const StatusPayload &status, int output)
{
    // The device has one table of sources for its outputs and one for its windows, and the status
    // decides which one counts. Sources are numbered from 1 there and from 0 here: source 4 gives
    // input 3, while 0 or a number above Ports gives -1, no known input.
    const int input = DeviceModel::routeTarget(status) == DeviceModel::RouteTarget::Output
                          ? status.switcherSource[size_t(output)]
                          : status.windows[size_t(output)].source;
    return input >= 1 && input <= Ports ? input - 1 : -1;
}

QString RouterState::outputLabelIn(const StatusPayload &status, int output,
                                   const std::array<QString, Ports> &names)
{
    // With the switcher on, output names are the gateway's own; otherwise an output is a window
    // and its label is the text the device holds.
    return status.switcherMode ? names[size_t(output)] : status.windows[size_t(output)].umdText;
}

int RouterState::route(int output) const
{
    return m_device.known() ? routeIn(*m_device.known(), output) : -1;
}

int RouterState::reportedRoute(int output) const
{
    // Reads the reported status, the one unshown() confirms salvos against, where route() reads
    // the known one.
    return m_device.reported() ? routeIn(*m_device.reported(), output) : -1;
}

QString RouterState::outputLabel(int output) const
{
    return m_device.known() ? outputLabelIn(*m_device.known(), output, m_outputNames)
                            : m_outputNames[size_t(output)];
}

QString RouterState::checkRoutes(quint64 client, const QVector<Route> &routes) const
{
    if (!m_present)
        return QStringLiteral("the device is not answering");
    for (const Route &r : routes) {
        // Must precede the lock test, which uses the output as an index. One bad route refuses the
        // whole list, as nothing has been sent yet.
        if (!inRange(r.first) || !inRange(r.second))
            return QStringLiteral("no output %1 or input %2").arg(r.first).arg(r.second);
        const quint64 owner = m_locks[size_t(r.first)];
        // Owner 0 means unlocked, so a caller that passes 0 as its client is stopped by every lock
        // that is held.
        if (owner != 0 && owner != client)
            return QStringLiteral("output %1 is locked by another client").arg(r.first);
    }
    return {};
}

void RouterState::takeRoutes(const QVector<Route> &asked, Done done)
{
    // An output named twice takes the later input (the queue would send
    // only that one anyway).
    QVector<Route> routes;
    // Output 2 to input 5, 0 to 1, then 2 to 7 becomes 2 to 7, 0 to 1. Were both entries for
    // output 2 kept, no status could show them together and the salvo would run to its deadline.
    for (const Route &r : asked) {
        const auto same = std::find_if(routes.begin(), routes.end(),
                                       [&r](const Route &o) { return o.first == r.first; });
        if (same != routes.end())
            same->second = r.second;
        else
            routes.append(r);
    }
    const lv::FrameTarget target = m_device.target();
    Salvo salvo;
    salvo.routes = routes;
    salvo.switcherMode = switcherOutputs();
    // The mode frame goes ahead of the routes, and the salvo then expects switcher mode in the
    // reply as well; unshown() counts its routes as unmet until the status reports that mode.
    if (m_options.switcherOnRoute && !salvo.switcherMode) {
        salvo.frames.append(lv::frames::workMode(target, 1));
        salvo.switcherMode = true;
    }
    // The frame takes the input first and counts both from 1: output 0 to input 3 is sent as
    // source 4, window 1.
    for (const Route &r : routes)
        salvo.frames.append(lv::frames::windowSource(target, r.second + 1, r.first + 1));
    // Tracked before the first frame is sent, so the salvo is already known when replies come in.
    salvo.batch = m_device.track(salvo.frames);
    salvo.done = std::move(done);
    salvo.since.start();
    // The salvo is moved into the list below, so the sending loop needs its own copy; it also
    // stays valid if m_salvos changes while frames are sent.
    const QVector<QByteArray> frames = salvo.frames;
    m_salvos.append(std::move(salvo));
    // Starting a running QTimer begins its interval again, so takes in quick succession would keep
    // putting off the expiry check.
    if (!m_salvoCheck.isActive())
        m_salvoCheck.start();
    for (const QByteArray &frame : frames)
        m_send(frame);
}

QString RouterState::checkOutputLabels(quint64 client, const QVector<Label> &labels) const
{
    // In switcher mode the names are kept here and can be set with the device away; window texts
    // have to be sent to it.
    if (!switcherOutputs() && !m_present)
        return QStringLiteral("the device is not answering");
    for (const Label &l : labels) {
        if (!inRange(l.first))
            return QStringLiteral("no output %1").arg(l.first);
        const quint64 owner = m_locks[size_t(l.first)];
        if (owner != 0 && owner != client)
            return QStringLiteral("output %1 is locked by another client").arg(l.first);
        const QString fault = textFault(l.second);
        if (!fault.isEmpty())
            return fault;
    }
    return {};
}

void RouterState::setOutputLabels(const QVector<Label> &labels)
{
    if (!switcherOutputs()) {
        // A window's UMD text: the device's, through the connection.
        for (const Label &l : labels)
            m_send(lv::frames::umdText(m_device.target(), l.first + 1,
                                       tsl::umdLabel(l.second, lv::MaxUmdTextChars)));
        return;
    }
    setOutputNames(labels);
}

void RouterState::setOutputNames(const QVector<Label> &names)
{
    bool changed = false;
    for (const Label &l : names) {
        const QString name = tsl::umdLabel(l.second, MaxLabelUnits);
        // Compared after umdLabel() has shaped the text, so a label that comes out the same as the
        // stored one counts as no change.
        changed = changed || m_outputNames[size_t(l.first)] != name;
        m_outputNames[size_t(l.first)] = name;
    }
    if (!changed)
        return;
    // The flush tells outputLabelsChanged() where the shown labels differ. In window mode the
    // names are not shown, so it finds no difference from them, but namesChanged() is emitted all
    // the same.
    queueFlush();
    emit namesChanged();
}

QString RouterState::checkInputLabels(const QVector<Label> &labels)
{
    for (const Label &l : labels) {
        if (!inRange(l.first))
            return QStringLiteral("no input %1").arg(l.first);
        const QString fault = textFault(l.second);
        if (!fault.isEmpty())
            return fault;
    }
    return {};
}

void RouterState::setInputLabels(const QVector<Label> &labels)
{
    QVector<int> changed;
    for (const Label &l : labels) {
        const QString label = tsl::umdLabel(l.second, MaxLabelUnits);
        if (m_inputLabels[size_t(l.first)] != label) {
            m_inputLabels[size_t(l.first)] = label;
            changed.append(l.first);
        }
    }
    if (changed.isEmpty())
        return;
    // Emitted once all labels are stored, with only the inputs whose text really changed;
    // followLabels() then updates the windows that show them.
    emit inputLabelsChanged(changed);
    emit namesChanged();
    followLabels();
}

bool RouterState::canChangeLock(quint64 client, int output, LockChange change) const
{
    if (!inRange(output))
        return false;
    const quint64 owner = m_locks[size_t(output)];
    // A free output or the client's own passes; another client's lock yields only to Force.
    return change == LockChange::Force || owner == 0 || owner == client;
}

void RouterState::changeLock(quint64 client, int output, LockChange change)
{
    // Only Lock sets an owner. Force therefore frees the output and does not hand it to the
    // caller, who has to lock it in a second step. Ask canChangeLock() first: neither the range
    // nor the present owner is tested here.
    const quint64 owner = change == LockChange::Lock ? client : 0;
    if (m_locks[size_t(output)] == owner)
        return;
    m_locks[size_t(output)] = owner;
    emit locksChanged({output});
}

QJsonObject RouterState::state() const
{
    QJsonArray inputs;
    QJsonArray outputs;
    for (int i = 0; i < Ports; ++i) {
        inputs.append(m_inputLabels[size_t(i)]);
        outputs.append(m_outputNames[size_t(i)]);
    }
    return QJsonObject{{QStringLiteral("inputLabels"), inputs},
                       {QStringLiteral("outputNames"), outputs}};
}

bool RouterState::loadState(const QJsonObject &state)
{
    // Works on copies and stores them only when both lists have passed, so a refused state leaves
    // the current labels untouched.
    std::array<QString, Ports> lists[2] = {m_inputLabels, m_outputNames};
    const char *const keys[2] = {"inputLabels", "outputNames"};
    for (size_t k = 0; k < 2; ++k) {
        const QJsonValue value = state.value(QLatin1String(keys[k]));
        // A missing key keeps the current list. A value that is not an array reads as an empty one
        // and fails the size test.
        if (value.isUndefined())
            continue;
        const QJsonArray array = value.toArray();
        if (array.size() != Ports)
            return false;
        for (int i = 0; i < Ports; ++i) {
            if (!array[i].isString() || !textFault(array[i].toString()).isEmpty())
                return false;
            lists[k][size_t(i)] = tsl::umdLabel(array[i].toString(), MaxLabelUnits);
        }
    }
    m_inputLabels = lists[0];
    m_outputNames = lists[1];
    return true;
}

QString RouterState::loadLabelsCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    QVector<Label> labels;
    const QString error = readLabelsCsv(QString::fromUtf8(file.read(1 << 20)), &labels);
    // The message starts with "line N:" or "has N lines", so it reads on from the path. Labels are
    // applied only when the whole text has parsed.
    if (!error.isEmpty())
        return QStringLiteral("%1 %2").arg(path, error);
    setInputLabels(labels);
    return {};
}

QString RouterState::inputLabelsCsv() const
{
    QString csv = QStringLiteral("input,label\n");
    for (int i = 0; i < Ports; ++i) {
        QString label = m_inputLabels[size_t(i)];
        label.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // The label is filled in last, so a %1 inside it is not taken for a place marker. With its
        // quotes doubled, csvField() reads back the same text.
        csv += QStringLiteral("%1,\"%2\"\n").arg(i + 1).arg(label);
    }
    return csv;
}

QString RouterState::readLabelsCsv(const QString &csv, QVector<Label> *labels)
{
    const QStringList lines = csv.split(QLatin1Char('\n'));
    // Blank lines count too, including the empty piece after a final newline.
    if (lines.size() > 1000)
        return QStringLiteral("has %1 lines (allowed: 1000)").arg(lines.size());
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        // A heading is recognised only on the first line; further down, a line starting with
        // "input" is an error.
        if (line.isEmpty() || (n == 0 && line.startsWith(QLatin1String("input"))))
            continue;
        int at = 0;
        const QString number = csvField(line, at);
        const QString label = csvField(line, at);
        bool ok = false;
        const int input = number.trimmed().toInt(&ok);
        // Characters left after the second field mean a comma too many: 3,CAM,left is refused,
        // while 3,"CAM,left" is accepted. Entries read before a bad line are already in `labels`,
        // so a caller must not use the list after an error.
        if (!ok || input < 1 || input > Ports || at < line.size() || !textFault(label).isEmpty())
            return QStringLiteral("line %1: '%2' is not 'N,label' (N = 1-%3)")
                .arg(n + 1)
                .arg(escapedText(line))
                .arg(Ports);
        labels->append({input - 1, label});
    }
    return {};
}

void RouterState::linkChanged()
{
    const LinkMonitor::State link = m_device.state();
    // Stale still counts as present, so moving between Online and Stale tells nobody anything.
    const bool present = m_device.known() &&
                         (link == LinkMonitor::State::Online || link == LinkMonitor::State::Stale);
    if (present == m_present)
        return;
    m_present = present;
    // Taken before the signal, so the next flush() reports only what changes after listeners have
    // been told of the presence, not every output against an empty snapshot.
    if (present)
        m_shown = shownNow();
    emit presenceChanged(present);
    if (present)
        followLabels();
}

RouterState::Shown RouterState::shownNow() const
{
    Shown shown;
    // Read without a test: linkChanged() calls this only with a known status, and flush() only
    // while m_present is set.
    const StatusPayload &known = *m_device.known();
    shown.switcherMode = known.switcherMode;
    shown.name = known.deviceName;
    for (int o = 0; o < Ports; ++o) {
        shown.routes[size_t(o)] = routeIn(known, o);
        shown.labels[size_t(o)] = outputLabelIn(known, o, m_outputNames);
    }
    return shown;
}

void RouterState::queueFlush()
{
    if (m_flushQueued)
        return;
    // Further changes in the same turn of the event loop join the flush already waiting, so
    // listeners get one set of signals.
    m_flushQueued = true;
    QTimer::singleShot(0, this, &RouterState::flush);
}

void RouterState::flush()
{
    // Cleared before any signal, so a change made by a slot queues a new flush and is not lost.
    m_flushQueued = false;
    if (!m_present)
        return; // shown whole once the device is present
    const Shown now = shownNow();
    const Shown old = std::exchange(m_shown, now);
    // Routes and labels now come from the other table, so one signal for all outputs takes the
    // place of the lists of single changes.
    if (old.switcherMode != now.switcherMode) {
        emit outputsRemapped();
        followLabels();
        return;
    }
    if (old.name != now.name)
        emit deviceNameChanged();
    QVector<int> routes;
    QVector<int> labels;
    for (int o = 0; o < Ports; ++o) {
        if (old.routes[size_t(o)] != now.routes[size_t(o)])
            routes.append(o);
        if (old.labels[size_t(o)] != now.labels[size_t(o)])
            labels.append(o);
    }
    if (!routes.isEmpty())
        emit routesChanged(routes);
    if (!labels.isEmpty())
        emit outputLabelsChanged(labels);
    if (!routes.isEmpty())
        followLabels();
}

void RouterState::followLabels()
{
    // A window shows the label of the input routed to it.
    if (!m_options.labelsFollow || !m_present || switcherOutputs())
        return;
    const StatusPayload &known = *m_device.known();
    for (int w = 0; w < Ports; ++w) {
        const int input = routeIn(known, w);
        // A window without a known input keeps the text it has.
        if (input < 0)
            continue;
        const QString label = tsl::umdLabel(m_inputLabels[size_t(input)], lv::MaxUmdTextChars);
        // Compared with the shortened label, the form in which it is sent; the full one would
        // never match a cut text, and the frame would go out again at each call.
        if (known.windows[size_t(w)].umdText != label)
            m_send(lv::frames::umdText(m_device.target(), w + 1, label));
    }
}

QVector<int> RouterState::unshown(const Salvo &salvo) const
{
    QVector<int> outputs;
    const std::optional<StatusPayload> &reported = m_device.reported();
    for (const Route &r : salvo.routes) {
        // The mode has to match too, since the same output number reads another table in the other
        // mode. For output 0 to input 4, a reported source of 5 is met, while 6 puts output 0 in
        // the answer.
        if (!reported || reported->switcherMode != salvo.switcherMode ||
            routeIn(*reported, r.first) != r.second)
            outputs.append(r.first);
    }
    return outputs;
}

void RouterState::settleSalvos()
{
    // A salvo is done once a reply to a read-all that left after all its
    // frames shows every route.
    for (int i = int(m_salvos.size()) - 1; i >= 0; --i) {
        // Walked from the end, so removing this entry does not shift those still to be looked at.
        const Salvo &s = m_salvos[i];
        if (!m_device.answered(s.batch) || !unshown(s).isEmpty())
            continue;
        // `s` refers into the list and is dead after removeAt(), so the callback is copied first.
        // It runs last, when the salvo is gone, and may start a new one: that is appended behind
        // the entries still to be visited.
        const Done done = s.done;
        m_device.untrack(s.batch);
        m_salvos.removeAt(i);
        done({});
    }
    // Tested after the callbacks, so a salvo started by one of them keeps the timer running.
    if (m_salvos.isEmpty())
        m_salvoCheck.stop();
}

void RouterState::expireSalvos()
{
    for (int i = int(m_salvos.size()) - 1; i >= 0; --i) {
        const Salvo &s = m_salvos[i];
        if (s.since.elapsed() < m_options.salvoDeadlineMs)
            continue;
        // Without a reply to a read-all sent after its frames, no route of
        // it is confirmed, whatever the last reply happened to show.
        QVector<int> unmet;
        if (!m_device.answered(s.batch)) {
            for (const Route &r : s.routes)
                unmet.append(r.first);
        } else {
            // The reply came in time but shows other routes, so only the outputs that differ are
            // named.
            unmet = unshown(s);
        }
        // Same order as in settleSalvos(): copy the callback, remove the salvo, then call.
        const Done done = s.done;
        m_device.untrack(s.batch);
        m_salvos.removeAt(i);
        done(unmet);
    }
    if (m_salvos.isEmpty())
        m_salvoCheck.stop();
}
