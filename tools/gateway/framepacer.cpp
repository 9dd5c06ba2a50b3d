#include "tools/gateway/framepacer.h"

#include "link/frame.h"
#include "protocol/tables.h"

using namespace lv;

namespace
{

// How each command's frames may be merged. `selectorByte` is the body byte
// naming the window (-1: device-wide); `group` joins a master switch to the
// per-window one it also sets.
struct Merging {
    quint8 code;
    int selectorByte;
    quint8 group;
};
const Merging mergings[] = {
    {CmdUmdText, 0, CmdUmdText},
    {CmdUmdSwitch, 0, CmdUmdSwitch},
    {CmdAllUmd, -1, CmdUmdSwitch},
    {CmdAudioMeterSwitch, 0, CmdAudioMeterSwitch},
    {CmdAllAudioMeters, -1, CmdAudioMeterSwitch},
    {CmdWindowSource, 1, CmdWindowSource},
    {CmdWindowAudioChannel, 0, CmdWindowAudioChannel},
    {CmdUmdTextColor, 0, CmdUmdTextColor},
    {CmdUmdBackgroundColor, 0, CmdUmdBackgroundColor},
    {CmdFormatStatusTextColor, 0, CmdFormatStatusTextColor},
    {CmdFormatStatusBackgroundColor, 0, CmdFormatStatusBackgroundColor},
    {CmdTimeCodeTextColor, 0, CmdTimeCodeTextColor},
    {CmdTimeCodeBackgroundColor, 0, CmdTimeCodeBackgroundColor},
    {CmdLayoutMode, -1, CmdLayoutMode},
    {CmdOutputFormat, -1, CmdOutputFormat},
    {CmdAudioSource, -1, CmdAudioSource},
    {CmdBorderColor, -1, CmdBorderColor},
    {CmdAudioAlarmEnable, -1, CmdAudioAlarmEnable},
    {CmdFontSize, -1, CmdFontSize},
    {CmdFormatStatusEnable, -1, CmdFormatStatusEnable},
    {CmdTimeCodeEnable, -1, CmdTimeCodeEnable},
    {CmdCustomName, -1, CmdCustomName},
    {CmdReadAll, -1, CmdReadAll},
    // Every other command (work mode, lock, presets, one to one, network
    // settings) keeps its place and is never merged across.
};

int key(int code, int selector)
{
    return (code << 8) | selector;
}

} // namespace

FramePacer::FramePacer(Transmit transmit, QObject *parent)
    : QObject(parent), m_transmit(std::move(transmit))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FramePacer::pump);
}

FramePacer::Entry FramePacer::describe(const QByteArray &frame, int holdMs)
{
    Entry e;
    e.frame = frame;
    e.holdMs = holdMs;
    e.code = frame.size() > CodeOffset ? uchar(frame[CodeOffset]) : -1;
    e.ordered = true;
    for (const Merging &m : mergings) {
        if (m.code != e.code)
            continue;
        e.ordered = false;
        e.group = m.group;
        if (m.selectorByte >= 0 && frame.size() > BodyOffset + m.selectorByte)
            e.selector = uchar(frame[BodyOffset + m.selectorByte]);
        break;
    }
    // A frame that makes the device wait is a point of order too.
    if (holdMs > 0)
        e.ordered = true;
    return e;
}

bool FramePacer::overlaps(const Entry &a, const Entry &b)
{
    return a.group == b.group && (a.code != b.code || a.selector == 0 || b.selector == 0);
}

bool FramePacer::enqueue(const QByteArray &frame, int holdMs)
{
    const Entry entry = describe(frame, holdMs);
    if (entry.code == CmdReadAll && !entry.ordered) {
        for (const Entry &e : std::as_const(m_queue)) {
            if (e.code == CmdReadAll)
                return true; // the pending one reads the same state
        }
        m_queue.prepend(entry);
        pump();
        return true;
    }
    if (!entry.ordered) {
        for (int i = int(m_queue.size()) - 1; i >= 0; --i) {
            Entry &e = m_queue[i];
            if (e.ordered)
                break;
            if (e.code == entry.code && e.selector == entry.selector) {
                e.frame = entry.frame; // the newest value, in the older one's place
                return true;
            }
            if (overlaps(e, entry))
                break;
        }
    }
    if (m_queue.size() >= MaxPending)
        return false;
    m_queue.append(entry);
    pump();
    return true;
}

bool FramePacer::settled(int code, int selector, int settleMs) const
{
    for (const Entry &e : m_queue) {
        if (e.code == code && (e.selector == selector || e.selector == 0))
            return false;
    }
    const qint64 now = m_clock.elapsed();
    for (const int s : {selector, 0}) {
        const auto it = m_lastSentFor.constFind(key(code, s));
        if (it != m_lastSentFor.constEnd() && now - it.value() < settleMs)
            return false;
    }
    return true;
}

void FramePacer::schedule(qint64 inMs)
{
    const int ms = int(std::max<qint64>(inMs, 0));
    if (!m_timer.isActive() || m_timer.remainingTime() > ms)
        m_timer.start(ms);
}

void FramePacer::pump()
{
    const qint64 now = m_clock.elapsed();
    if (m_holding) {
        if (now < m_holdUntil) {
            schedule(m_holdUntil - now);
            return;
        }
        m_holding = false;
        emit holdEnded(); // may queue a read-all
    }
    if (m_queue.isEmpty())
        return;
    if (now - m_lastSent < MinGapMs) {
        schedule(MinGapMs - (now - m_lastSent));
        return;
    }
    if (m_ready && !m_ready()) {
        schedule(MinGapMs);
        return;
    }
    const Entry entry = m_queue.takeFirst();
    m_lastSent = now;
    m_lastSentFor.insert(key(entry.code, entry.selector), now);
    m_transmit(entry.frame);
    emit transmitted(entry.code);
    if (entry.holdMs > 0) {
        m_holding = true;
        m_holdUntil = now + entry.holdMs;
        emit holdStarted();
        schedule(entry.holdMs);
        return;
    }
    if (!m_queue.isEmpty())
        schedule(MinGapMs);
}
