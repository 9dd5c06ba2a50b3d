#pragma once
// The value at a path such as "windows/4/source" in the controller's JSON:
// steps are object keys, or array indexes where they are numbers.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

inline QJsonValue valueAt(const QJsonObject &root, const QString &path)
{
    QJsonValue v = root;
    for (const QString &step : path.split(QLatin1Char('/'))) {
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        v = isIndex ? v.toArray().at(index) : v.toObject().value(step);
    }
    return v;
}
