/*
 * Counts events and renders them, with a snapshot of present values, in the Prometheus text
 * format. Counts build up in GatewayMetrics between calls, while MetricsNow brings what is read at
 * the moment of rendering. renderMetrics() passes both through a Writer, which puts the common
 * prefix and the device label on each sample. A family's header has to be written before its
 * samples.
 */
#include "tools/gateway/metrics.h"

#include <cmath>

namespace
{

constexpr const char *Prefix = "lv4420_gateway_";

// A label value as the text format wants it: backslash, quote and line
// break escaped.
QByteArray labelValue(const QString &text)
{
    // Works on UTF-8 bytes, which is sound because bytes of a multi-byte character never equal
    // these three ASCII ones.
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

QByteArray number(double v)
{
    if (std::isnan(v))
        return "NaN";
    // Fifteen significant digits keep large counts and times exact; with Qt's default of six,
    // 1234567 would come out as 1.23457e+06.
    return QByteArray::number(v, 'g', 15);
}

class Writer
{
public:
    explicit Writer(const QString &device) : m_device(labelValue(device)) {}

    void family(const char *name, const char *type, const char *help)
    {
        m_out += QByteArray("# HELP ") + Prefix + name + ' ' + help + '\n';
        m_out += QByteArray("# TYPE ") + Prefix + name + ' ' + type + '\n';
    }

    // `labels`: extra pairs after the device's, as name="value" text.
    void sample(const char *name, double value, const QByteArray &labels = {},
                const char *suffix = "")
    {
        // For device A, sample("link_up", 1) gives lv4420_gateway_link_up{device="A"} 1. The extra
        // labels go in as they are, so they should be built with label(), which escapes the value.
        m_out += QByteArray(Prefix) + name + suffix + "{device=\"" + m_device + '"';
        if (!labels.isEmpty())
            m_out += ',' + labels;
        m_out += "} " + number(value) + '\n';
    }

    // Moves the text out, so it is the last call on a Writer.
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_device;
    QByteArray m_out;
};

QByteArray label(const char *name, const QString &value)
{
    return QByteArray(name) + "=\"" + labelValue(value) + '"';
}

} // namespace

void Histogram::observe(double seconds)
{
    // Counts the value in the first bucket whose bound is not below it, and in no other; this
    // relies on Bounds ascending. A value above the last bound shows only in count and sum.
    for (size_t i = 0; i < Bounds.size(); ++i) {
        if (seconds <= Bounds[i]) {
            ++counts[i];
            break;
        }
    }
    ++count;
    sum += seconds;
}

void GatewayMetrics::countHttp(const QByteArray &path, int status)
{
    // Paths come from clients, so only these become label values. Anything else is counted as
    // "other", which keeps the number of series small whatever is requested.
    static const char *const known[] = {"/",
                                        "/api/v1/status",
                                        "/api/v1/command",
                                        "/api/v1/events",
                                        "/api/v1/login",
                                        "/api/v1/logout",
                                        "/api/v1/salvos",
                                        "/api/v1/labels",
                                        "/metrics"};
    // One series for every salvo's name: names are the clients'.
    QString name = path.startsWith("/api/v1/salvos/") ? QStringLiteral("/api/v1/salvos/NAME")
                                                      : QStringLiteral("other");
    // An exact match replaces the default: "/api/v1/salvos" keeps its own series, while
    // "/api/v1/salvos/x" counts under NAME.
    for (const char *k : known) {
        if (path == k)
            name = QLatin1String(k);
    }
    ++httpRequests[qMakePair(name, status)];
}

QByteArray renderMetrics(const GatewayMetrics &m, const MetricsNow &now)
{
    Writer w(now.device);
    w.family("build_info", "gauge", "The gateway's version.");
    w.sample("build_info", 1, label("version", now.version));
    w.family("start_time_seconds", "gauge", "When the gateway started, in seconds since 1970.");
    w.sample("start_time_seconds", now.startTime);
    w.family("tsl_listening", "gauge", "1 when a TSL UMD port is open (tally is configured).");
    w.sample("tsl_listening", now.tslListening ? 1 : 0);

    w.family("link_state", "gauge", "The link to the device: 1 for its present state.");
    // Each state gets a sample, 0 or 1, so a state that was left drops to 0 instead of keeping its
    // last value.
    for (const LinkMonitor::State s : {LinkMonitor::State::None, LinkMonitor::State::Online,
                                       LinkMonitor::State::Stale, LinkMonitor::State::Offline})
        w.sample("link_state", s == now.link ? 1 : 0, label("state", LinkMonitor::stateName(s)));
    w.family("link_up", "gauge", "1 while the device answers (online or stale).");
    w.sample("link_up",
             now.link == LinkMonitor::State::Online || now.link == LinkMonitor::State::Stale ? 1
                                                                                             : 0);
    w.family("last_answer_age_seconds", "gauge",
             "Time since the device last answered, or since the gateway started.");
    w.sample("last_answer_age_seconds", double(now.lastAnswerMs) / 1000.0);

    w.family("heartbeat_answer_seconds", "histogram",
             "Time from a read-all to the device's answer.");
    // The format wants each bucket to include the smaller ones, while observe() fills one only.
    // Stored counts of 2, 3 and 1 are written as 2, 5 and 6.
    quint64 cumulative = 0;
    for (size_t i = 0; i < Histogram::Bounds.size(); ++i) {
        cumulative += m.heartbeatAnswer.counts[i];
        w.sample("heartbeat_answer_seconds", double(cumulative),
                 label("le", QString::number(Histogram::Bounds[i])), "_bucket");
    }
    // The +Inf bucket takes the total count, which includes values above the last bound, and so
    // equals _count.
    w.sample("heartbeat_answer_seconds", double(m.heartbeatAnswer.count),
             label("le", QStringLiteral("+Inf")), "_bucket");
    w.sample("heartbeat_answer_seconds", m.heartbeatAnswer.sum, {}, "_sum");
    w.sample("heartbeat_answer_seconds", double(m.heartbeatAnswer.count), {}, "_count");

    struct Counter {
        const char *name;
        const char *help;
        quint64 value;
    };
    const Counter counters[] = {
        {"read_alls_sent_total", "Read-all requests sent to the device.", m.readAllsSent},
        {"read_alls_missed_total", "Read-all requests the device did not answer in time.",
         m.readAllsMissed},
        {"send_failures_total", "Frames the line could not send.", m.sendFailures},
        {"resends_total", "Wanted changes sent again because a reply did not show them.",
         m.resends},
        {"given_up_total", "Wanted changes given up after the last resend.", m.givenUp},
        {"tsl_udp_datagrams_total", "TSL UMD datagrams read.", now.tslUdpDatagrams},
        {"tsl_tcp_messages_total", "TSL UMD messages read over TCP.", now.tslTcpMessages},
        {"tsl_malformed_total", "TSL UMD packets that could not be read.", now.tslMalformed},
    };
    // These counters carry no label but the device, so a new one needs only a row in the table.
    for (const Counter &c : counters) {
        w.family(c.name, "counter", c.help);
        w.sample(c.name, double(c.value));
    }

    // Until a first frame is counted, the family has its header and no samples.
    w.family("frames_sent_total", "counter", "Frames sent to the device, by command.");
    for (auto it = m.framesSent.cbegin(); it != m.framesSent.cend(); ++it)
        w.sample("frames_sent_total", double(it.value()), label("command", it.key()));

    struct Gauge {
        const char *name;
        const char *help;
        int value;
    };
    const Gauge gauges[] = {
        {"wanted_changes", "Changes asked for that no reply has shown yet.", now.wantedChanges},
        {"tsl_tcp_senders", "TSL UMD senders connected over TCP.", now.tslTcpSenders},
        {"event_feed_clients", "Clients of the HTTP event feed.", now.eventFeedClients},
    };
    for (const Gauge &g : gauges) {
        w.family(g.name, "gauge", g.help);
        w.sample(g.name, g.value);
    }
    // The whole family is left out when the map is empty.
    if (!now.routerClients.isEmpty()) {
        w.family("router_clients", "gauge", "Clients of the router protocol servers.");
        for (auto it = now.routerClients.cbegin(); it != now.routerClients.cend(); ++it)
            w.sample("router_clients", it.value(), label("protocol", it.key()));
    }

    // The map's key is the pair made by countHttp(), so each path and status has its own series,
    // such as path="/metrics",code="200".
    w.family("http_requests_total", "counter", "HTTP requests answered, by path and status.");
    for (auto it = m.httpRequests.cbegin(); it != m.httpRequests.cend(); ++it)
        w.sample("http_requests_total", double(it.value()),
                 label("path", it.key().first) + ',' +
                     label("code", QString::number(it.key().second)));
    return w.take();
}
