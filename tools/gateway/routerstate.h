#pragma once
// The device as a 16 x 16 router, shared by the router protocol servers
// (Videohub, SW-P-08). Ports are numbered 0-15 here, as on their wires.
//
// Outputs follow the device's working mode: in multi-viewer mode output N
// is window N (its route is the window's source, its label the window's UMD
// text); in switcher mode output N is switcher output N (its label a name
// kept here). Input labels are names kept here too ("SDI 1" ... "SDI 16" at
// first). Locks are the gateway's (the device has none): an output locked
// by one client cannot be routed or labelled by another.
//
// Routes go through the device connection (wanted state, paced); a set of
// routes is one salvo, reported done once a reply shows every route, or
// with the outputs no reply showed by its deadline. What the clients see is
// the connection's known state, so a route made anywhere (the panel, the
// API, a preset) reaches them with the reply that shows it.

#include "protocol/linkmonitor.h"
#include "protocol/statuspayload.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

class DeviceConnection;

class RouterState : public QObject
{
    Q_OBJECT

public:
    static constexpr int Ports = 16;
    // A label kept here (an input's, or a switcher output's) is cut to this
    // many UTF-16 code units.
    static constexpr int MaxLabelUnits = 64;

    struct Options {
        bool switcherOnRoute = false; // put the device into switcher mode before a route
        bool labelsFollow = false;    // a window's UMD text is its input's label
        int salvoDeadlineMs = 1500;   // a salvo not shown by then has failed
    };
    using Send = std::function<void(const QByteArray &frame)>;
    using Route = QPair<int, int>;     // output, input
    using Label = QPair<int, QString>; // port, text
    // Called once: the routes of a salvo no reply showed in time (empty: all shown).
    using Done = std::function<void(const QVector<int> &unmetOutputs)>;

    RouterState(DeviceConnection &device, Send send, const Options &options,
                QObject *parent = nullptr);
    ~RouterState() override;

    // Clients of the servers; a lock is owned by one of them.
    quint64 newClient() { return ++m_lastClient; }
    void clientGone(quint64 client);

    // Whether the device's state is there to show (the link online or stale).
    bool present() const;
    QString deviceName() const;
    // Whether the outputs are switcher outputs now (else windows).
    bool switcherOutputs() const;
    // 0-based input, or -1 while nothing is known.
    int route(int output) const;
    // What the device reported last (not what was asked since).
    int reportedRoute(int output) const;
    QString inputLabel(int input) const { return m_inputLabels[size_t(input)]; }
    QString outputLabel(int output) const;
    quint64 lockOwner(int output) const { return m_locks[size_t(output)]; }

    // Why `client` may not take these routes (out of range, an output locked
    // by another client, the device away); empty when it may.
    QString checkRoutes(quint64 client, const QVector<Route> &routes) const;
    // Takes checked routes as one salvo (an output named twice: the later input).
    void takeRoutes(const QVector<Route> &routes, Done done);
    QString checkOutputLabels(quint64 client, const QVector<Label> &labels) const;
    void setOutputLabels(const QVector<Label> &labels);
    static QString checkInputLabels(const QVector<Label> &labels);
    // The names kept for the switcher outputs, whatever the working mode.
    void setOutputNames(const QVector<Label> &names);
    void setInputLabels(const QVector<Label> &labels);
    // Locks `output` for `client` (lock), or frees it (unlock: only its
    // owner; force: anyone). False, with nothing changed, when refused.
    enum class LockChange { Lock, Unlock, Force };
    bool canChangeLock(quint64 client, int output, LockChange change) const;
    void changeLock(quint64 client, int output, LockChange change);

    // Input labels and switcher output names, for the state file.
    QJsonObject state() const;
    bool loadState(const QJsonObject &state);
    // "N,label" per line (N = 1-16; a first line "input,label" is skipped; a
    // label may be in double quotes, "" inside standing for one).
    QString loadLabelsCsv(const QString &path);
    // The input labels in that form; and `csv` read, or what is wrong with it.
    QString inputLabelsCsv() const;
    static QString readLabelsCsv(const QString &csv, QVector<Label> *labels);

signals:
    // The device came or went: everything is to be shown again.
    void presenceChanged(bool present);
    // The working mode changed: every output means something else now.
    void outputsRemapped();
    void deviceNameChanged();
    void routesChanged(const QVector<int> &outputs);
    void inputLabelsChanged(const QVector<int> &inputs);
    void outputLabelsChanged(const QVector<int> &outputs);
    void locksChanged(const QVector<int> &outputs);
    // Input labels or output names changed: worth keeping.
    void namesChanged();

private:
    struct Salvo {
        QVector<QByteArray> frames;
        quint64 batch = 0; // the device connection follows the frames as they leave
        QVector<Route> routes;
        bool switcherMode = false;
        QElapsedTimer since;
        Done done;
    };

    // What the clients were last shown of the device.
    struct Shown {
        bool switcherMode = false;
        QString name;
        std::array<int, Ports> routes{};
        std::array<QString, Ports> labels;
    };
    Shown shownNow() const;
    void queueFlush();
    // Tells the clients what changed since they were last shown, once per
    // turn of the event loop (a salvo's routes in one go).
    void flush();
    void linkChanged();
    void settleSalvos();
    void expireSalvos();
    QVector<int> unshown(const Salvo &salvo) const;
    void followLabels();
    static int routeIn(const StatusPayload &status, int output);
    static QString outputLabelIn(const StatusPayload &status, int output,
                                 const std::array<QString, Ports> &names);

    DeviceConnection &m_device;
    Send m_send;
    Options m_options;
    quint64 m_lastClient = 0;
    bool m_present = false;
    bool m_flushQueued = false;
    Shown m_shown;
    std::array<QString, Ports> m_inputLabels;
    std::array<QString, Ports> m_outputNames;
    std::array<quint64, Ports> m_locks{};
    QList<Salvo> m_salvos;
    QTimer m_salvoCheck;
};
