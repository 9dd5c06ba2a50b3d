/*
 * Writes the gateway's lines to the journal or to the standard streams, and limits how many fault
 * lines of one kind get through. write() passes news straight on and counts other events in a
 * window per kind; emitLine() then picks the destination. The device and link texts are shared
 * state that goes with each journal entry sent after they are set.
 */
#include "tools/gateway/logline.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#ifdef LV_HAVE_JOURNAL
#include <syslog.h>
#include <systemd/sd-journal.h>
#endif

namespace logline
{
namespace
{

QByteArray g_device;
QByteArray g_link = "none";

// Faults of one kind: at most this many lines in a window, then one line
// saying how many were left out.
constexpr int LinesPerWindow = 100;
constexpr qint64 WindowMs = 10000;
struct Window {
    QElapsedTimer start;
    int lines = 0;
    int leftOut = 0;
};
// Indexed by the Event value, so it needs as many places as Event has members.
Window g_windows[6];

const char *eventName(Event e)
{
    switch (e) {
    case Event::Start:
        return "start";
    case Event::Link:
        return "link";
    case Event::Command:
        return "command";
    case Event::Client:
        return "client";
    case Event::Token:
        return "token";
    case Event::Fault:
        break;
    }
    return "fault";
}

bool isNews(Event e)
{
    return e == Event::Start || e == Event::Link;
}

// JOURNAL_STREAM is "DEVICE:INODE" of the stream systemd connected; it
// counts only while stderr is still that stream.
bool stderrIsJournal()
{
    const char *stream = std::getenv("JOURNAL_STREAM");
    if (!stream)
        return false;
    struct stat st {
    };
    if (::fstat(2, &st) != 0)
        return false;
    // With device 8 and inode 1234 the text must be exactly "8:1234".
    const QByteArray expected =
        QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
    return expected == QByteArray(stream);
}

} // namespace

void setDevice(const QString &name)
{
    g_device = name.toUtf8();
}

void setLink(const QString &state)
{
    g_link = state.toUtf8();
}

bool toJournal()
{
#ifdef LV_HAVE_JOURNAL
    // Checked at the first call only; a later change of stderr goes unnoticed.
    static const bool journal = stderrIsJournal();
    return journal;
#else
    return false;
#endif
}

static void emitLine(Event event, const QString &line);

void write(Event event, const QString &line)
{
    if (isNews(event)) {
        emitLine(event, line);
        return;
    }
    Window &w = g_windows[int(event)];
    // No timer closes a window: the count of left-out lines appears only when the next event of
    // that kind comes after the window's end. For 130 faults within 10 seconds, 100 are written,
    // and "30 more" comes just before the next one.
    if (!w.start.isValid() || w.start.elapsed() >= WindowMs) {
        if (w.leftOut > 0)
            emitLine(event,
                     QStringLiteral("(%1 more line(s) like the above left out)").arg(w.leftOut));
        w.start.start();
        w.lines = 0;
        w.leftOut = 0;
    }
    if (++w.lines > LinesPerWindow) {
        ++w.leftOut;
        return;
    }
    emitLine(event, line);
}

static void emitLine(Event event, const QString &line)
{
#ifdef LV_HAVE_JOURNAL
    if (toJournal()) {
        const QByteArray message = line.toUtf8();
        const int priority = isNews(event)           ? LOG_INFO
                             : event == Event::Fault ? LOG_ERR
                                                     : LOG_WARNING;
        // A journal that cannot be reached loses nothing: the line goes to
        // stderr, which the journal's stream may still take.
        if (sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%d", priority,
                            "LV4420_EVENT=%s", eventName(event), "LV4420_DEVICE=%s",
                            g_device.constData(), "LV4420_LINK=%s", g_link.constData(),
                            nullptr) >= 0)
            return;
    }
#else
    (void)eventName;
#endif
    // Also reached when the journal refused the entry.
    FILE *stream = isNews(event) ? stdout : stderr;
    const QByteArray text =
        (isNews(event) ? QString() : QStringLiteral("lv4420-gateway: ")).toLocal8Bit() +
        line.toLocal8Bit();
    // Flushed per line, so a pipe's reader gets it at once.
    std::fputs(text.constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace logline
