#include "tools/gateway/apicommand.h"

#include "device/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <mutex>

namespace
{

const QString bodyForm = QStringLiteral("{\"command\": \"NAME\", \"args\": [\"TEXT\", ...]}");

[[noreturn]] void refuse(const QString &message)
{
    throw ArgumentError{message};
}

// One argument as the controller's word: a string as it is, a whole number
// in decimal, true and false as on and off (the controller's switches).
QString argumentWord(const QJsonValue &value, int index)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::abs(number) < 1e9)
            return QString::number(qint64(number));
    }
    refuse(QStringLiteral("args[%1]: not a string, whole number or boolean (allowed: such as "
                          "\"92\", 92 or true)")
               .arg(index));
}

// The first key that stands twice at the top level of a JSON object, or an
// empty string. A parser keeps the last of duplicate keys silently, so that
// {"command": "layout", "command": "lock"} would run a command the client
// may not have meant.
QString duplicateTopLevelKey(const QByteArray &json)
{
    QStringList seen;
    int depth = 0;
    bool expectKey = false;
    for (int i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            // A string: read it whole (with its escapes) as a key or a value.
            int end = i + 1;
            while (end < json.size() && json[end] != '"')
                end += json[end] == '\\' ? 2 : 1;
            if (depth == 1 && expectKey) {
                const QString key = QJsonDocument::fromJson("[" + json.mid(i, end - i + 1) + "]")
                                        .array()
                                        .at(0)
                                        .toString();
                if (seen.contains(key))
                    return key;
                seen << key;
                expectKey = false;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return {};
}

QStringList words(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        refuse(QStringLiteral("body: empty (allowed: %1)").arg(bodyForm));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (!doc.isObject())
        refuse(QStringLiteral("body: not a JSON object%1 (allowed: %2)")
                   .arg(error.error != QJsonParseError::NoError
                            ? QStringLiteral(": ") + error.errorString()
                            : QString(),
                        bodyForm));
    const QString duplicate = duplicateTopLevelKey(body);
    if (!duplicate.isEmpty())
        refuse(QStringLiteral("'%1': given twice (allowed: each key once)")
                   .arg(escapedText(duplicate)));
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != QLatin1String("command") && it.key() != QLatin1String("args"))
            refuse(QStringLiteral("'%1': unexpected key (allowed: command, args)")
                       .arg(escapedText(it.key())));
    }
    const QJsonValue command = object.value(QLatin1String("command"));
    if (!command.isString())
        refuse(QStringLiteral("command: %1 (allowed: a command name such as \"layout\" or \"ip "
                              "static\")")
                   .arg(command.isUndefined() ? QStringLiteral("missing")
                                              : QStringLiteral("not a string")));
    QStringList out = command.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (out.isEmpty())
        refuse(QStringLiteral("command: missing (allowed: a command name such as \"layout\" or "
                              "\"ip static\")"));
    const QJsonValue args = object.value(QLatin1String("args"));
    if (args.isUndefined())
        return out;
    if (!args.isArray())
        refuse(QStringLiteral("args: not an array (allowed: an array of strings, such as "
                              "[\"92\"])"));
    const QJsonArray array = args.toArray();
    for (int i = 0; i < array.size(); ++i)
        out << argumentWord(array.at(i), i);
    return out;
}

} // namespace

Plan planApiCommand(const QByteArray &body)
{
    const QStringList commandWords = words(body);
    // The command table and its argument checks keep static helpers (regular
    // expressions among them): one request at a time goes through them.
    static std::mutex tableLock;
    std::lock_guard<std::mutex> lock(tableLock);
    return planCommand(commandWords, {QStringLiteral("scan"), QStringLiteral("status"),
                                      QStringLiteral("snapshot"), QStringLiteral("salvo")});
}
