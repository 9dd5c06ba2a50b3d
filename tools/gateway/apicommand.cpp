#include "tools/gateway/apicommand.h"

#include "tools/ctl/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

namespace
{

const QString bodyForm = QStringLiteral("{\"command\": \"NAME\", \"args\": [\"TEXT\", ...]}");

[[noreturn]] void refuse(const QString &message)
{
    throw ArgumentError{message};
}

QStringList words(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (!doc.isObject())
        refuse(QStringLiteral("body: not a JSON object%1 (allowed: %2)")
                   .arg(error.error != QJsonParseError::NoError
                            ? QStringLiteral(": ") + error.errorString()
                            : QString(),
                        bodyForm));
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
    for (int i = 0; i < array.size(); ++i) {
        if (!array.at(i).isString())
            refuse(
                QStringLiteral("args[%1]: not a string (allowed: strings, such as \"92\")").arg(i));
        out << array.at(i).toString();
    }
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
                                      QStringLiteral("snapshot")});
}
