/*
 * Converts a device status to JSON and back, and compares a state with expected values one leaf at
 * a time. The writer adds a few derived values that the reader ignores. The reader checks each
 * value and keeps the first fault in an error string shared by all its parts; that string being
 * empty means all is well so far. For comparing, a JSON tree is flattened into paths with values,
 * and each path is then looked up in the other tree.
 */
#include "device/statusjson.h"

#include "device/devicemodel.h"
#include "device/text.h"
#include "protocol/colorkinds.h"
#include "protocol/commandtable.h"
#include "protocol/tables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

using namespace lv;

namespace
{

// Ties a JSON key to the status member it stands for. Writer and reader both walk the table below,
// so a flag added there is written and required alike.
struct DeviceFlag {
    const char *key;
    bool StatusPayload::*field;
};
const DeviceFlag deviceFlags[] = {
    {"allAudioMeters", &StatusPayload::allAudioMeters},
    {"allUmd", &StatusPayload::allUmd},
    {"formatStatus", &StatusPayload::formatStatus},
    {"timeCode", &StatusPayload::timeCode},
    {"audioAlarm", &StatusPayload::audioAlarm},
    {"border", &StatusPayload::border},
    {"locked", &StatusPayload::locked},
    {"dhcp", &StatusPayload::dhcp},
    {"switcherMode", &StatusPayload::switcherMode},
};

// Reads the keys of one object; the first failure is kept with its path.
class Reader
{
public:
    // `path` is put before each key in messages: empty at the top level, "windows[4]." with its
    // dot for a window. `error` must be empty when the first reader starts, or every later fault
    // would be taken for a follow-up and dropped.
    Reader(const QJsonObject &object, const QString &path, QString *error)
        : object(object), path(path), error(error)
    {
    }

    // After a type fault the caller gets a null value, which converts to 0, false or an empty
    // text. Callers can therefore carry on without a test of their own, and the fault is found in
    // `error` at the end.
    QJsonValue take(const QString &key, const QJsonValue &v, QJsonValue::Type type,
                    const QString &allowed)
    {
        if (v.type() == type)
            return v;
        fail(key, v.isUndefined() ? QStringLiteral("missing") : QStringLiteral("wrong type"),
             allowed);
        return {};
    }

    int integer(const QString &key, const QJsonValue &value, int lo, int hi)
    {
        const QString allowed = QStringLiteral("%1-%2").arg(lo).arg(hi);
        const QJsonValue v = take(key, value, QJsonValue::Double, allowed);
        const double d = v.toDouble();
        // The type is asked again because a value refused by take() reads as 0 here and has no
        // range fault to report.
        if (v.isDouble() && (d != std::floor(d) || d < lo || d > hi))
            fail(key, QStringLiteral("%1 is out of range").arg(jsonText(v)), allowed);
        // Any earlier fault, even under another key, gives `lo`. The conversion thus only sees a
        // number known to be in range: a layout of 300 is reported as out of range and read as 0.
        return ok() ? int(d) : lo;
    }
    int integer(const char *key, int lo, int hi)
    {
        return integer(QLatin1String(key), value(key), lo, hi);
    }
    int integer(const char *key, ValueRange range)
    {
        return integer(QLatin1String(key), value(key), range.lo, range.hi);
    }

    bool flag(const char *key)
    {
        return take(QLatin1String(key), value(key), QJsonValue::Bool,
                    QStringLiteral("true or false"))
            .toBool();
    }

    // A text that is too long or holds a forbidden character is still returned; only ok() tells.
    // The messages quote it through jsonText(), which escapes control characters.
    QString text(const char *key, int maxChars)
    {
        const QString allowed = QStringLiteral("a text of at most %1 characters").arg(maxChars);
        const QString t =
            take(QLatin1String(key), value(key), QJsonValue::String, allowed).toString();
        if (t.size() > maxChars)
            fail(QLatin1String(key), QStringLiteral("%1 is too long").arg(jsonText(t)), allowed);
        const QString fault = textFault(t);
        if (!fault.isEmpty())
            fail(QLatin1String(key), QStringLiteral("%1 %2").arg(jsonText(t), fault),
                 QStringLiteral("a text of at most %1 printable characters").arg(maxChars));
        return t;
    }

    QJsonArray array(const char *key, int size)
    {
        const QString allowed = QStringLiteral("an array of %1 entries").arg(size);
        const QJsonArray a =
            take(QLatin1String(key), value(key), QJsonValue::Array, allowed).toArray();
        // An array of the wrong type arrives here empty and is already reported, hence the ok()
        // test. The size must match exactly, since callers go through a fixed number of entries.
        if (ok() && a.size() != size)
            fail(QLatin1String(key), QStringLiteral("%1 entries").arg(a.size()), allowed);
        return a;
    }

    // Only the first fault is kept, as later ones may merely follow from it. A message reads
    // "layout: 300 is out of range (allowed: 0-255)".
    void fail(const QString &key, const QString &what, const QString &allowed)
    {
        if (ok())
            *error = QStringLiteral("%1%2: %3 (allowed: %4)").arg(path, key, what, allowed);
    }
    // This speaks for the whole read and not for this object alone, because readers of nested
    // objects share the same string.
    bool ok() const { return error->isEmpty(); }

private:
    QJsonValue value(const char *key) const { return object.value(QLatin1String(key)); }

    QJsonObject object;
    QString path;
    QString *error;
};

// " (window N)" or " (output N)" for a path into the arrays, whose indexes
// start at 0 while windows and outputs are numbered from 1.
QString numberedName(const QString &path)
{
    // "windows[4].source" gives " (window 5)" and "switcher[0]" gives " (output 1)". The bracket
    // is part of the pattern, so the plain key "switcherMode" gets no number.
    static const QRegularExpression entry(QStringLiteral("^(windows|switcher)\\[([0-9]+)\\]"));
    const QRegularExpressionMatch m = entry.match(path);
    if (!m.hasMatch())
        return QString();
    return QStringLiteral(" (%1 %2)")
        .arg(m.captured(1) == QLatin1String("windows") ? QStringLiteral("window")
                                                       : QStringLiteral("output"))
        .arg(m.captured(2).toInt() + 1);
}

// The output format names, for messages.
QString outputFormatNames()
{
    QStringList names;
    for (const OutputFormat &f : outputFormats)
        names << QLatin1String(f.name);
    return names.join(QStringLiteral(", "));
}

// The code of the output format named `name`, or -1. The whole text counts:
// a name with a zero byte after "1080p60" is no name.
int outputFormatCodeOf(const QString &name)
{
    for (const OutputFormat &f : outputFormats) {
        if (name == QLatin1String(f.name))
            return f.code;
    }
    return -1;
}

} // namespace

QJsonObject statusToJson(const StatusPayload &s)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), s.deviceName);
    o.insert(QStringLiteral("layout"), s.layoutModeCode);
    // An unknown code gets a null name while the code itself is still written. Such a status can
    // be displayed, but statusFromJson() refuses it because the code is not in the list.
    const int format = outputFormatIndex(s.outputFormatCode);
    o.insert(QStringLiteral("outputFormat"),
             format < 0 ? QJsonValue(QJsonValue::Null)
                        : QJsonValue(QLatin1String(outputFormats[size_t(format)].name)));
    o.insert(QStringLiteral("outputFormatCode"), s.outputFormatCode);
    o.insert(QStringLiteral("audioSource"), s.audioSource);
    for (const DeviceFlag &f : deviceFlags)
        o.insert(QLatin1String(f.key), s.*(f.field));

    QJsonArray switcher;
    for (quint8 input : s.switcherSource)
        switcher.append(input);
    o.insert(QStringLiteral("switcher"), switcher);

    QJsonArray windows;
    // Counts window numbers from 1, as the model's functions take them; the array index is one
    // less.
    for (int n = 1; n <= int(s.windows.size()); ++n) {
        const WindowStatus &w = s.windows[size_t(n - 1)];
        QJsonObject wo;
        wo.insert(QStringLiteral("source"), w.source);
        // The window's own switch, and whether the label is on screen (the
        // master switch gates every window).
        wo.insert(QStringLiteral("umd"), w.umd);
        wo.insert(QStringLiteral("umdShown"), DeviceModel::umdShown(s, n));
        wo.insert(QStringLiteral("umdText"), w.umdText);
        wo.insert(QStringLiteral("audioMeter"), w.audioMeter);
        // Worked out from the whole status, like umdShown. statusFromJson() reads neither of them,
        // but a comparison of flattened states covers both.
        wo.insert(QStringLiteral("audioMeterShown"), DeviceModel::meterShown(s, n));
        wo.insert(QStringLiteral("channelPair"), w.channelPair);
        for (const ColorKind &c : colorKinds)
            wo.insert(QLatin1String(c.key), w.*(c.field));
        windows.append(wo);
    }
    o.insert(QStringLiteral("windows"), windows);
    return o;
}

std::optional<StatusPayload> statusFromJson(const QJsonObject &object, QString *error)
{
    error->clear();
    Reader r(object, QString(), error);
    StatusPayload s;
    s.deviceName = r.text("name", MaxCustomNameChars);
    const int layout = r.integer("layout", 0, 255);
    // After an earlier fault `layout` is just the lower limit, so it is looked up only while all
    // is well.
    if (r.ok() && !isLayoutModeCode(layout))
        r.fail(QStringLiteral("layout"), QStringLiteral("%1 is no layout mode").arg(layout),
               layoutCodesText());
    s.layoutModeCode = quint8(layout);
    // The output format by its code, its name or both; both must name the
    // same format. A null name (a status of an unknown format) names none.
    const QString nameKey = QStringLiteral("outputFormat");
    const QJsonValue name = object.value(nameKey);
    // Stays -1 when no name is given, which is how the checks below tell a code on its own from a
    // code with a name.
    int codeOfName = -1;
    if (r.ok() && !name.isUndefined() && !name.isNull()) {
        if (!name.isString())
            r.fail(nameKey, QStringLiteral("wrong type"), outputFormatNames());
        else if ((codeOfName = outputFormatCodeOf(name.toString())) < 0)
            r.fail(nameKey, QStringLiteral("%1 is no output format").arg(jsonText(name)),
                   outputFormatNames());
    }
    // A name alone is enough. In all other cases the code is read, so with neither key present the
    // message is that outputFormatCode is missing.
    if (r.ok() && codeOfName >= 0 && !object.contains(QStringLiteral("outputFormatCode"))) {
        s.outputFormatCode = quint8(codeOfName);
    } else {
        const int format = r.integer("outputFormatCode", 0, 15);
        const int index = outputFormatIndex(format);
        if (r.ok() && index < 0)
            r.fail(QStringLiteral("outputFormatCode"),
                   QStringLiteral("%1 is no output format").arg(format),
                   QStringLiteral("a code of the output format list"));
        // Indexing the format list is in bounds here: a negative index has just been reported,
        // which makes ok() false.
        if (r.ok() && codeOfName >= 0 && codeOfName != format)
            r.fail(nameKey,
                   QStringLiteral("%1 and outputFormatCode %2 (%3) disagree")
                       .arg(jsonText(name))
                       .arg(format)
                       .arg(QLatin1String(outputFormats[size_t(index)].name)),
                   QStringLiteral("a name and a code of the same output format, or one of them"));
        s.outputFormatCode = quint8(format);
    }
    // The limits come from the command table, so a snapshot and the command that restores it are
    // held to the same range.
    s.audioSource = quint8(r.integer("audioSource", commandRange(CmdAudioSource, 0)));
    for (const DeviceFlag &f : deviceFlags)
        s.*(f.field) = r.flag(f.key);

    const QJsonArray switcher = r.array("switcher", 16);
    const ValueRange input = commandRange(CmdWindowSource, 0);
    // The ok() test ends the loop at the first bad entry. The index goes into the key, so the
    // message names "switcher[3]" and not just the array.
    for (int n = 0; r.ok() && n < 16; ++n) {
        s.switcherSource[size_t(n)] = quint8(
            r.integer(QStringLiteral("switcher[%1]").arg(n), switcher.at(n), input.lo, input.hi));
    }

    const QJsonArray windows = r.array("windows", 16);
    for (int n = 0; r.ok() && n < 16; ++n) {
        const QString path = QStringLiteral("windows[%1].").arg(n);
        // `path` ends in the dot meant for a key, which is cut off to give "windows[4]: wrong
        // type". Setting `error` directly loses nothing, as the loop only gets here while it is
        // empty.
        if (!windows.at(n).isObject()) {
            *error = path.chopped(1) + QStringLiteral(": wrong type (allowed: an object)");
            break;
        }
        // This reader writes to the same `error`, so a fault inside a window also ends the outer
        // loop through r.ok().
        Reader w(windows.at(n).toObject(), path, error);
        WindowStatus &ws = s.windows[size_t(n)];
        ws.source = quint8(w.integer("source", input));
        ws.umd = w.flag("umd");
        ws.umdText = w.text("umdText", MaxUmdTextChars);
        ws.audioMeter = w.flag("audioMeter");
        ws.channelPair = quint8(w.integer("channelPair", commandRange(CmdWindowAudioChannel, 1)));
        // All colour kinds are checked against one range, that of the UMD text colour command.
        for (const ColorKind &c : colorKinds)
            ws.*(c.field) = quint8(w.integer(c.key, commandRange(CmdUmdTextColor, 1)));
    }
    if (!error->isEmpty())
        return std::nullopt;
    return s;
}

// Goes down the tree and extends the path on the way: {"windows": [{"source": 5}]} gives the
// single entry "windows[0].source" with 5. An empty object or array yields no entry, so a
// comparison does not notice it.
QVector<Expectation> flattenJson(const QJsonValue &value, const QString &prefix)
{
    QVector<Expectation> out;
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString path = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
            out += flattenJson(it.value(), path);
        }
    } else if (value.isArray()) {
        const QJsonArray a = value.toArray();
        for (int i = 0; i < a.size(); ++i)
            out += flattenJson(a.at(i), QStringLiteral("%1[%2]").arg(prefix).arg(i));
    } else {
        out.append({prefix, value});
    }
    return out;
}

QJsonValue jsonAt(const QJsonValue &root, const QString &path)
{
    // Each step is a name made of letters with at most one index. A status key with a digit or an
    // underscore could be written but not found again, and unmetExpectations() would then report
    // it every time; new keys have to keep to letters.
    static const QRegularExpression step(QStringLiteral("^([A-Za-z]+)(?:\\[([0-9]+)\\])?$"));
    QJsonValue v = root;
    const QStringList parts = path.split(QLatin1Char('.'));
    for (const QString &part : parts) {
        const QRegularExpressionMatch m = step.match(part);
        // A key missing halfway leaves an undefined value, which is no object, so the next step
        // ends the search here.
        if (!m.hasMatch() || !v.isObject())
            return QJsonValue(QJsonValue::Undefined);
        v = v.toObject().value(m.captured(1));
        // The second group is empty for a step without an index, and the value is then taken
        // whole.
        if (m.capturedLength(2) > 0) {
            const int index = m.captured(2).toInt();
            if (!v.isArray() || index >= v.toArray().size())
                return QJsonValue(QJsonValue::Undefined);
            v = v.toArray().at(index);
        }
    }
    return v;
}

QStringList unmetExpectations(const QVector<Expectation> &expected, const QJsonObject &state)
{
    QStringList out;
    for (const Expectation &e : expected) {
        const QJsonValue got = jsonAt(state, e.path);
        // Values are compared with their type, so 1 does not meet true. A path that is not in the
        // state comes back undefined, differs from any expected value and is listed as "device
        // reports nothing".
        if (got != e.value)
            out << QStringLiteral("%1%2: device reports %3, asked %4")
                       .arg(e.path, numberedName(e.path), jsonText(got), jsonText(e.value));
    }
    return out;
}

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
        return QStringLiteral("nothing");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    default:
        break;
    }
    // QJsonDocument takes only an array or an object at the top, so the value is wrapped in an
    // array of one and the two brackets are cut off again: ["CAM 1"] becomes "CAM 1" with its
    // quotes.
    const QJsonArray wrapper{value};
    const QByteArray text =
        escapeJsonControls(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

QString layoutCodesText()
{
    // Runs of three or more consecutive codes are written as a range.
    QStringList parts;
    const auto &codes = layoutModeCodes;
    // The loop has no step of its own; each round handles one run and moves `i` past it. The codes
    // must be in ascending order for runs to be found. With 1, 2, 3, 60, 61 the first round ends
    // at `last` 2 and writes "1-3"; the second spans only two codes and writes "60, 61".
    for (size_t i = 0; i < codes.size();) {
        size_t last = i;
        while (last + 1 < codes.size() && codes[last + 1] == codes[last] + 1)
            ++last;
        if (last - i >= 2) {
            parts << QStringLiteral("%1-%2").arg(codes[i]).arg(codes[last]);
        } else {
            for (size_t k = i; k <= last; ++k)
                parts << QString::number(codes[k]);
        }
        i = last + 1;
    }
    return parts.join(QStringLiteral(", "));
}
