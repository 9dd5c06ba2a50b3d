#include "settings/ipv4fieldvalidator.h"

#include <QStringList>

QValidator::State Ipv4FieldValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    QString text = input;
    text.remove(QLatin1Char(' '));
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return Invalid;
    bool complete = parts.size() == 4;
    for (const QString &part : parts) {
        if (part.size() > 3)
            return Invalid;
        int value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return Invalid;
        if (part.isEmpty())
            complete = false;
    }
    return complete ? Acceptable : Intermediate;
}
