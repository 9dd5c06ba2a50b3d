/*
 * Reads a salvo from JSON into checked values, writes it back, and turns it into the command
 * frames that carry it out. Reading stops at the first fault with one message and no salvo, so a
 * salvo that was read has its numbers in range and names no output or window twice. Building the
 * frames checks nothing again and relies on that, so a salvo filled in by hand must keep the same
 * limits.
 */
#include "device/salvo.h"

#include "device/statusjson.h"
#include "device/text.h"
#include "protocol/tables.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <cmath>

namespace
{

// A whole number in lo..hi, or -1.
int wholeNumber(const QJsonValue &value, int lo, int hi)
{
    if (!value.isDouble())
        return -1;
    const double n = value.toDouble();
    // The range is tested on the double, before the conversion to int, which is undefined for
    // values an int cannot hold. 5.0 passes and 5.5 gives -1. The marker is only unambiguous while
    // `lo` is 0 or more.
    if (std::trunc(n) != n || n < lo || n > hi)
        return -1;
    return int(n);
}

// The objects of an array under `key`, each with exactly `keys`; false with
// `error` set when the shape is wrong.
bool readItems(const QJsonObject &object, const QString &key, const QStringList &keys,
               QVector<QJsonObject> *items, QString *error)
{
    const QJsonValue value = object.value(key);
    // An absent list is no error and leaves `items` empty. A null is not absent and fails the list
    // test below.
    if (value.isUndefined())
        return true;
    const QString form = QStringLiteral("[{\"%1\": N, \"%2\": ...}, ...]").arg(keys[0], keys[1]);
    if (!value.isArray() || value.toArray().size() > 64) {
        *error = QStringLiteral("%1: not a list (allowed: %2, at most 64)").arg(key, form);
        return false;
    }
    const QJsonArray array = value.toArray();
    for (int i = 0; i < array.size(); ++i) {
        const QJsonObject item = array[i].toObject();
        // Both key lists are sorted, so {"input": 5, "output": 1} is as good as the other order,
        // while a missing or an extra key makes the lists differ.
        QStringList itemKeys = item.keys();
        itemKeys.sort();
        QStringList wanted = keys;
        wanted.sort();
        if (!array[i].isObject() || itemKeys != wanted) {
            *error = QStringLiteral("%1[%2]: not {\"%3\", \"%4\"} (allowed: %5)")
                         .arg(key)
                         .arg(i)
                         .arg(keys[0], keys[1], form);
            return false;
        }
        items->append(item);
    }
    return true;
}

} // namespace

std::optional<Salvo> Salvo::fromJson(const QJsonObject &object, QString *error)
{
    // Other keys are refused rather than skipped, so that a misspelt "route" does not quietly drop
    // part of the salvo. The key comes from outside and is escaped before it goes into the
    // message.
    static const QStringList allowed = {QStringLiteral("mode"), QStringLiteral("layout"),
                                        QStringLiteral("routes"), QStringLiteral("labels")};
    for (const QString &key : object.keys()) {
        if (!allowed.contains(key)) {
            *error = QStringLiteral("'%1': unknown key (allowed: %2)")
                         .arg(escapedText(key), allowed.join(QStringLiteral(", ")));
            return std::nullopt;
        }
    }
    Salvo s;
    const QJsonValue mode = object.value(QStringLiteral("mode"));
    // Without the key `switcherMode` stays unset, which is not the same as false: false sends a
    // frame for multi-viewer mode, unset sends none.
    if (!mode.isUndefined()) {
        // Comparing whole JSON values checks type and text at once, so a number or null is refused
        // here too.
        if (mode != QJsonValue(QStringLiteral("multiviewer")) &&
            mode != QJsonValue(QStringLiteral("switcher"))) {
            *error = QStringLiteral("mode: not a work mode (allowed: multiviewer, switcher)");
            return std::nullopt;
        }
        s.switcherMode = mode.toString() == QLatin1String("switcher");
    }
    const QJsonValue layout = object.value(QStringLiteral("layout"));
    if (!layout.isUndefined()) {
        const int code = wholeNumber(layout, 0, 255);
        // The range only makes the number fit a byte; the table of layout codes, which has gaps,
        // decides. A -1 is caught before the lookup.
        if (code < 0 || !lv::isLayoutModeCode(code)) {
            *error =
                QStringLiteral("layout: not a layout mode (allowed: %1)").arg(layoutCodesText());
            return std::nullopt;
        }
        s.layout = code;
    }
    QVector<QJsonObject> routes;
    QVector<QJsonObject> labels;
    // The second list is not read once the first has failed, so `error` keeps the message about
    // the routes.
    if (!readItems(object, QStringLiteral("routes"),
                   {QStringLiteral("output"), QStringLiteral("input")}, &routes, error) ||
        !readItems(object, QStringLiteral("labels"),
                   {QStringLiteral("window"), QStringLiteral("text")}, &labels, error))
        return std::nullopt;
    for (int i = 0; i < routes.size(); ++i) {
        const int output = wholeNumber(routes[i].value(QStringLiteral("output")), 1, Ports);
        const int input = wholeNumber(routes[i].value(QStringLiteral("input")), 1, Ports);
        if (output < 0 || input < 0) {
            *error = QStringLiteral("routes[%1]: output and input are 1-%2").arg(i).arg(Ports);
            return std::nullopt;
        }
        // Two routes to one output would leave the result to their order, and a reply could never
        // show both. As repeats are refused, at most 16 routes get through and a plain scan is
        // enough.
        for (const auto &r : std::as_const(s.routes)) {
            if (r.first == output) {
                *error = QStringLiteral("routes[%1]: output %2 is named twice").arg(i).arg(output);
                return std::nullopt;
            }
        }
        s.routes.append({output, input});
    }
    for (int i = 0; i < labels.size(); ++i) {
        const int window = wholeNumber(labels[i].value(QStringLiteral("window")), 1, Ports);
        const QJsonValue text = labels[i].value(QStringLiteral("text"));
        // The length counts UTF-16 units, so a character outside the basic plane takes two. An
        // empty text is accepted.
        if (window < 0 || !text.isString() || !textFault(text.toString()).isEmpty() ||
            text.toString().size() > lv::MaxUmdTextChars) {
            *error = QStringLiteral("labels[%1]: window is 1-%2, text at most %3 printable "
                                    "characters")
                         .arg(i)
                         .arg(Ports)
                         .arg(lv::MaxUmdTextChars);
            return std::nullopt;
        }
        for (const auto &l : std::as_const(s.labels)) {
            if (l.first == window) {
                *error = QStringLiteral("labels[%1]: window %2 is named twice").arg(i).arg(window);
                return std::nullopt;
            }
        }
        s.labels.append({window, text.toString()});
    }
    // This asks whether the mode and layout are set, not what they hold: {"mode": "multiviewer"}
    // alone passes although its value is false. {"routes": []} alone would give no frames and is
    // refused.
    if (s.routes.isEmpty() && s.labels.isEmpty() && !s.layout && !s.switcherMode) {
        *error = QStringLiteral("nothing to take (allowed: mode, layout, routes, labels)");
        return std::nullopt;
    }
    return s;
}

// Unset settings are left out instead of being written as null, because fromJson() refuses a null
// mode or layout. The routes are written even when empty, which fromJson() accepts as long as
// something else is set.
QJsonObject Salvo::toJson() const
{
    QJsonObject o;
    if (switcherMode)
        o.insert(QStringLiteral("mode"),
                 *switcherMode ? QStringLiteral("switcher") : QStringLiteral("multiviewer"));
    if (layout)
        o.insert(QStringLiteral("layout"), *layout);
    QJsonArray routeList;
    for (const auto &r : routes)
        routeList.append(
            QJsonObject{{QStringLiteral("output"), r.first}, {QStringLiteral("input"), r.second}});
    o.insert(QStringLiteral("routes"), routeList);
    if (!labels.isEmpty()) {
        QJsonArray labelList;
        for (const auto &l : labels)
            labelList.append(QJsonObject{{QStringLiteral("window"), l.first},
                                         {QStringLiteral("text"), l.second}});
        o.insert(QStringLiteral("labels"), labelList);
    }
    return o;
}

// The mode goes first because it decides whether the routes after it act on windows or on switcher
// outputs. A route is stored as output, input but handed to the frame builder as input, output:
// the pair {1, 5} is passed on as 5, 1.
QVector<QByteArray> Salvo::frames(const lv::FrameTarget &target) const
{
    QVector<QByteArray> out;
    if (switcherMode)
        out << lv::frames::workMode(target, *switcherMode ? 1 : 0);
    if (layout)
        out << lv::frames::layoutMode(target, *layout);
    // The same command routes a window or a switcher output: the device's
    // working mode says which.
    for (const auto &r : routes)
        out << lv::frames::windowSource(target, r.second, r.first);
    for (const auto &l : labels)
        out << lv::frames::umdText(target, l.first, l.second);
    return out;
}

bool isSalvoName(const QString &name)
{
    // The first character comes from a class without the dot, so "." and "..", which have a
    // meaning of their own in paths, are no names.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]{0,31}$"));
    return form.match(name).hasMatch();
}
