#include "tools/gateway/configfile.h"

#include "device/commands.h"
#include "device/text.h"

#include "tools/gateway/smallfile.h"

#include <QSet>

namespace
{

// Options that make no sense in a file: they end the program or name another
// file of settings.
const char *const notInFile[] = {"help", "help-all", "version", "config"};

// A file of settings is small; anything larger is not one.
constexpr qint64 MaxFileBytes = 64 * 1024;

} // namespace

QStringList readConfigFile(const QString &path, const QList<QCommandLineOption> &options)
{
    QString error;
    const std::optional<QByteArray> read = readSmallFile(path, MaxFileBytes, &error);
    if (!read)
        throw ArgumentError{QStringLiteral("--config: %1").arg(error)};
    const QByteArray &bytes = *read;
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        throw ArgumentError{
            QStringLiteral("--config: '%1' is not UTF-8 text").arg(escapedText(path))};

    QStringList arguments;
    QSet<QString> seen;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const auto fault = [&](const QString &message) {
            return ArgumentError{
                QStringLiteral("%1:%2: %3").arg(escapedText(path)).arg(i + 1).arg(message)};
        };
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq < 0)
            throw fault(QStringLiteral("'%1' is not 'key = value'").arg(escapedText(line)));
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);

        const QCommandLineOption *option = nullptr;
        for (const QCommandLineOption &o : options) {
            if (o.names().contains(key) && key.size() > 1)
                option = &o;
        }
        bool excluded = false;
        for (const char *name : notInFile)
            excluded = excluded || key == QLatin1String(name);
        if (!option || excluded) {
            QStringList allowed;
            for (const QCommandLineOption &o : options) {
                const QString name = o.names().constLast();
                bool skip = name.size() == 1;
                for (const char *n : notInFile)
                    skip = skip || name == QLatin1String(n);
                if (!skip)
                    allowed << name;
            }
            throw fault(QStringLiteral("'%1' is not a setting (allowed: %2)")
                            .arg(escapedText(key), allowed.join(QStringLiteral(", "))));
        }
        if (seen.contains(key))
            throw fault(QStringLiteral("'%1' is set twice").arg(escapedText(key)));
        seen.insert(key);

        if (option->valueName().isEmpty()) {
            if (value == QLatin1String("true"))
                arguments << QStringLiteral("--") + key;
            else if (value != QLatin1String("false"))
                throw fault(QStringLiteral("%1: '%2' is not a switch's value (allowed: true, "
                                           "false)")
                                .arg(key, escapedText(value)));
            continue;
        }
        if (value.isEmpty())
            throw fault(QStringLiteral("%1: no value (allowed: %2)").arg(key, option->valueName()));
        arguments << QStringLiteral("--") + key << value;
    }
    return arguments;
}
