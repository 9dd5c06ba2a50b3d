/*
 * Serves the HTTP resources for salvos, which are named sets of routes, and for the input and
 * output names. handle() picks the method by path and verb. Salvos are kept here by name in
 * m_salvos; names live in the RouterState, which also supplies the reported routes when a salvo is
 * stored from the device. Taking a salvo posts its frames through the command inbox and reports
 * the outcome as an event. Changes to the salvos pass through changed(), which publishes an event
 * and asks for a save, and state() and loadState() carry them across a restart.
 */
#include "tools/gateway/routerapi.h"

#include "device/text.h"
#include "tools/gateway/apistate.h"
#include "tools/gateway/commandinbox.h"
#include "tools/gateway/httpjson.h"
#include "tools/gateway/routerstate.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace httpjson;

namespace
{

const QByteArray SalvosPath = "/api/v1/salvos";
const QByteArray LabelsPath = "/api/v1/labels";

QJsonObject ok()
{
    return QJsonObject{{QStringLiteral("ok"), true}};
}

// One arg() call fills both places, since it replaces each occurrence of %1.
HttpResponse tooManySalvos()
{
    return json(409,
                error(QStringLiteral("%1 salvos are kept already (allowed: %1; delete one first)")
                          .arg(RouterApi::MaxSalvos)));
}

// The names kept, as GET and PUT /api/v1/labels answer them.
QJsonObject labelsDocument(const RouterState &router)
{
    // The router's own state uses the key "inputLabels"; clients see it as "inputs", the key that
    // putLabels() reads, so an answer to GET can be edited and sent back.
    const QJsonObject kept = router.state();
    return QJsonObject{{QStringLiteral("inputs"), kept.value(QStringLiteral("inputLabels"))},
                       {QStringLiteral("outputNames"), kept.value(QStringLiteral("outputNames"))}};
}

HttpResponse noSuchSalvo(const QString &name)
{
    return json(404, error(QStringLiteral("no salvo '%1'").arg(escapedText(name))));
}

// A body that changes something: JSON, or one of `also`; false (answered) when not.
bool bodyTypeTaken(const std::shared_ptr<HttpExchange> &exchange, const char *also = nullptr)
{
    // On false the 415-style answer has already been sent, so the caller must return without
    // responding again.
    const QByteArray type = exchange->request().header("Content-Type");
    if (isJson(type) || (also && isType(type, also)))
        return true;
    exchange->respond(
        wrongType(type, also ? QStringLiteral("application/json, %1").arg(QLatin1String(also))
                             : QStringLiteral("application/json")));
    return false;
}

// {"1": "text", ...} under `key` read into labels (port 0-15); false with
// `error` when it is not that.
bool readLabelMap(const QJsonObject &body, const QString &key, QVector<RouterState::Label> *out,
                  QString *error)
{
    // A missing key is no error and leaves `out` as it was, so a body may carry just one of the
    // two maps.
    const QJsonValue value = body.value(key);
    if (value.isUndefined())
        return true;
    const QJsonObject map = value.toObject();
    if (!value.isObject()) {
        *error = QStringLiteral("%1: not an object (allowed: {\"1\": \"text\", ...})").arg(key);
        return false;
    }
    for (auto it = map.begin(); it != map.end(); ++it) {
        bool number = false;
        // Clients count ports from 1 and the router from 0: the key "1" becomes port 0, while "0"
        // and "x" are refused. Entries before a bad one are already in `out`, so on false the
        // caller must drop the list.
        const int port = it.key().toInt(&number);
        if (!number || port < 1 || port > RouterState::Ports || !it.value().isString()) {
            *error = QStringLiteral("%1: '%2' is not a port 1-%3 with a text")
                         .arg(key, escapedText(it.key()))
                         .arg(RouterState::Ports);
            return false;
        }
        out->append({port - 1, it.value().toString()});
    }
    return true;
}

} // namespace

RouterApi::RouterApi(RouterState &router, const lv::FrameTarget &target, ApiState &state,
                     CommandInbox &inbox, std::function<void()> saved)
    : m_router(router), m_target(target), m_state(state), m_inbox(inbox), m_saved(std::move(saved))
{
}

// False means the path belongs to someone else and nothing was sent, so the caller can try another
// handler. True means the request is dealt with here, refusals included; for a take, the answer is
// left to postCommand.
bool RouterApi::handle(const std::shared_ptr<HttpExchange> &exchange)
{
    const QByteArray &path = exchange->request().path;
    const QByteArray &method = exchange->request().method;
    if (path == LabelsPath) {
        if (method == "GET")
            labels(exchange);
        else if (method == "PUT")
            putLabels(exchange);
        else
            exchange->respond(methodNotAllowed("GET, PUT"));
        return true;
    }
    if (path == SalvosPath) {
        if (method == "GET")
            list(exchange);
        else
            exchange->respond(methodNotAllowed("GET"));
        return true;
    }
    if (!path.startsWith(SalvosPath + '/'))
        return false;
    // NAME, NAME/take or NAME/store; a name is plain ASCII (no escapes).
    const QList<QByteArray> parts = path.mid(SalvosPath.size() + 1).split('/');
    // "cam1/take" splits into "cam1" and "take", and "cam1" into a single part. split() returns at
    // least one part even for an empty rest, so parts[0] exists; a bare trailing slash gives an
    // empty name for isSalvoName to judge.
    const QString name = QString::fromLatin1(parts[0]);
    if (parts.size() > 2 || !isSalvoName(name) ||
        (parts.size() == 2 && parts[1] != "take" && parts[1] != "store")) {
        exchange->respond(
            json(404, error(QStringLiteral("no such resource (allowed: /api/v1/salvos/NAME, "
                                           "NAME/take, NAME/store; NAME: 1-32 letters, digits, "
                                           "'-', '_', '.')"))));
        return true;
    }
    if (parts.size() == 1) {
        salvo(exchange, name);
        return true;
    }
    if (method != "POST") {
        exchange->respond(methodNotAllowed("POST"));
        return true;
    }
    // Take and store change something, so they must declare a JSON body type although neither
    // reads the body.
    if (!bodyTypeTaken(exchange))
        return true;
    if (parts[1] == "take")
        take(exchange, name);
    else
        store(exchange, name);
    return true;
}

void RouterApi::list(const std::shared_ptr<HttpExchange> &exchange)
{
    QJsonArray salvos;
    for (auto it = m_salvos.cbegin(); it != m_salvos.cend(); ++it) {
        QJsonObject entry = it.value().toJson();
        entry.insert(QStringLiteral("name"), it.key());
        salvos.append(entry);
    }
    exchange->respond(json(200, QJsonObject{{QStringLiteral("salvos"), salvos}}));
}

void RouterApi::salvo(const std::shared_ptr<HttpExchange> &exchange, const QString &name)
{
    const QByteArray &method = exchange->request().method;
    const auto found = m_salvos.constFind(name);
    if (method == "GET") {
        exchange->respond(found == m_salvos.cend() ? noSuchSalvo(name)
                                                   : json(200, found.value().toJson()));
        return;
    }
    if (method == "DELETE") {
        if (found == m_salvos.cend()) {
            exchange->respond(noSuchSalvo(name));
            return;
        }
        // Removed before changed() is called, so that a save started there no longer contains it.
        m_salvos.remove(name);
        changed(name, QStringLiteral("deleted"));
        exchange->respond(json(200, ok()));
        return;
    }
    if (method != "PUT") {
        exchange->respond(methodNotAllowed("GET, PUT, DELETE"));
        return;
    }
    if (!bodyTypeTaken(exchange))
        return;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(exchange->request().body, &parseError);
    // A body that does not parse gives a document that is not an object, so one test covers both
    // cases. `salvo` then stays empty, just as it does when fromJson refuses the content, and
    // `problem` holds the reason either way.
    QString problem = doc.isObject() ? QString() : QStringLiteral("the body is not a JSON object");
    std::optional<Salvo> salvo;
    if (problem.isEmpty())
        salvo = Salvo::fromJson(doc.object(), &problem);
    if (!salvo) {
        exchange->respond(json(400, error(problem)));
        return;
    }
    // The limit applies to new names only: with MaxSalvos kept, an existing one can still be
    // replaced.
    if (found == m_salvos.cend() && m_salvos.size() >= MaxSalvos) {
        exchange->respond(tooManySalvos());
        return;
    }
    m_salvos.insert(name, *salvo);
    changed(name, QStringLiteral("stored"));
    exchange->respond(json(200, ok()));
}

void RouterApi::take(const std::shared_ptr<HttpExchange> &exchange, const QString &name)
{
    const auto found = m_salvos.constFind(name);
    if (found == m_salvos.cend()) {
        exchange->respond(noSuchSalvo(name));
        return;
    }
    // Asked before anything is posted, so a take while the device is away is answered at once and
    // leaves no "failed" event behind.
    if (const auto away = deviceAway(m_state.snapshot())) {
        exchange->respond(*away);
        return;
    }
    const Salvo &salvo = found.value();
    // The callback holds its own copy of the name, so it needs neither the caller's string nor the
    // salvo to be there still when the result arrives. It does use `this`, so the RouterApi must
    // outlive a pending command.
    postCommand(
        exchange, m_state, m_inbox, salvo.frames(m_target), salvo.switcherMode,
        [this, name](int status, const QJsonObject &body) {
            // The event repeats "unmet" from the answer when there is one, so listeners on the
            // feed learn what the client learned.
            QJsonObject more;
            if (body.contains(QStringLiteral("unmet")))
                more.insert(QStringLiteral("unmet"), body.value(QStringLiteral("unmet")));
            changed(name, status == 200 ? QStringLiteral("taken") : QStringLiteral("failed"), more);
        });
}

void RouterApi::store(const std::shared_ptr<HttpExchange> &exchange, const QString &name)
{
    if (!m_router.present()) {
        exchange->respond(json(503, error(QStringLiteral("the device is not answering"))));
        return;
    }
    if (!m_salvos.contains(name) && m_salvos.size() >= MaxSalvos) {
        exchange->respond(tooManySalvos());
        return;
    }
    // What the device reported: its working mode and every route in it.
    Salvo salvo;
    salvo.switcherMode = m_router.switcherOutputs();
    // A negative route means none is reported, and that output is left out of the salvo. The
    // others move from counting from 0 to counting from 1: output 0 showing input 3 is kept as {1,
    // 4}.
    for (int output = 0; output < RouterState::Ports; ++output) {
        const int input = m_router.reportedRoute(output);
        if (input >= 0)
            salvo.routes.append({output + 1, input + 1});
    }
    m_salvos.insert(name, salvo);
    changed(name, QStringLiteral("stored"));
    exchange->respond(json(200, salvo.toJson()));
}

void RouterApi::labels(const std::shared_ptr<HttpExchange> &exchange)
{
    if (exchange->request().queryValue("format") == "csv") {
        HttpResponse r;
        r.headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("text/csv; charset=utf-8")));
        r.body = m_router.inputLabelsCsv().toUtf8();
        exchange->respond(r);
        return;
    }
    exchange->respond(json(200, labelsDocument(m_router)));
}

void RouterApi::putLabels(const std::shared_ptr<HttpExchange> &exchange)
{
    if (!bodyTypeTaken(exchange, "text/csv"))
        return;
    const HttpRequest &req = exchange->request();
    QVector<RouterState::Label> inputs;
    QVector<RouterState::Label> outputs;
    QString problem;
    if (isType(req.header("Content-Type"), "text/csv")) {
        const QString text = QString::fromUtf8(req.body);
        // fromUtf8 puts a replacement character where bytes are invalid, so encoding the text
        // again gives different bytes. Comparing the two finds the damage before altered labels
        // are stored.
        if (text.toUtf8() != req.body)
            problem = QStringLiteral("the body is not UTF-8");
        else
            problem = RouterState::readLabelsCsv(text, &inputs);
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(req.body);
        const QJsonObject body = doc.object();
        // Whatever is left after the two known keys are taken out is unknown, and the body is
        // refused. A misspelt key such as "input" thus gives an error instead of a 200 that
        // changed nothing.
        QStringList keys = body.keys();
        keys.removeAll(QStringLiteral("inputs"));
        keys.removeAll(QStringLiteral("outputNames"));
        if (!doc.isObject() || !keys.isEmpty())
            problem = QStringLiteral("the body is not {\"inputs\": {\"1\": \"text\", ...}, "
                                     "\"outputNames\": {...}}");
        else if (readLabelMap(body, QStringLiteral("inputs"), &inputs, &problem))
            readLabelMap(body, QStringLiteral("outputNames"), &outputs, &problem);
    }
    // `problem` carries the first failure through all the steps, which is why the result of the
    // second readLabelMap can be ignored above.
    if (problem.isEmpty())
        problem = RouterState::checkInputLabels(inputs);
    if (problem.isEmpty())
        problem = RouterState::checkInputLabels(outputs); // the same rules
    if (!problem.isEmpty()) {
        exchange->respond(json(400, error(problem)));
        return;
    }
    // Nothing is set until both lists have passed, so an error in the output names does not leave
    // the input labels half changed.
    m_router.setInputLabels(inputs);
    m_router.setOutputNames(outputs);
    exchange->respond(json(200, labelsDocument(m_router)));
}

// Call this after m_salvos has been altered, because a save that reads state() must find the new
// set. "taken" and "failed" leave the kept salvos as they are and so skip the save. `name` and
// `action` are inserted last and win over the same keys in `more`.
void RouterApi::changed(const QString &name, const QString &action, const QJsonObject &more)
{
    QJsonObject event = more;
    event.insert(QStringLiteral("name"), name);
    event.insert(QStringLiteral("action"), action);
    m_state.addEvent("salvo", event);
    if (action != QLatin1String("taken") && action != QLatin1String("failed") && m_saved)
        m_saved();
}

// Keyed by name, the form loadState() expects; list() gives clients an array with the name inside
// each entry instead.
QJsonObject RouterApi::state() const
{
    QJsonObject salvos;
    for (auto it = m_salvos.cbegin(); it != m_salvos.cend(); ++it)
        salvos.insert(it.key(), it.value().toJson());
    return salvos;
}

// All or nothing: entries are gathered in a local map, and one bad name, value or salvo too many
// returns false with m_salvos untouched. Success replaces the whole set, without events or a save.
bool RouterApi::loadState(const QJsonObject &state)
{
    QMap<QString, Salvo> salvos;
    for (auto it = state.begin(); it != state.end(); ++it) {
        QString problem;
        // toObject() turns a value that is no object into an empty one, hence the separate
        // isObject() test. The size is compared before inserting, so exactly MaxSalvos entries
        // load and one more is refused.
        const std::optional<Salvo> salvo = Salvo::fromJson(it.value().toObject(), &problem);
        if (!isSalvoName(it.key()) || !it.value().isObject() || !salvo ||
            salvos.size() >= MaxSalvos)
            return false;
        salvos.insert(it.key(), *salvo);
    }
    m_salvos = salvos;
    return true;
}
