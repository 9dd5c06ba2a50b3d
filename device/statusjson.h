#pragma once

#include "protocol/statuspayload.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>
#include <optional>

// The device state as JSON (the status output and the snapshot files), and
// checks of a state against expected values addressed by paths such as
// "layout" or "windows[4].source" (window 5).

QJsonObject statusToJson(const StatusPayload &status);

// Reads a snapshot. Every key must be present with a value the controller can
// send to the device; otherwise nullopt and `error` names the key and what is
// allowed. The output format may be given by "outputFormatCode",
// "outputFormat" (its name) or both, which must then name the same format.
// "dhcp" is read but not restored.
std::optional<StatusPayload> statusFromJson(const QJsonObject &object, QString *error);

struct Expectation {
    QString path;
    QJsonValue value;
};

// Every leaf of `value` with its path, in document order.
QVector<Expectation> flattenJson(const QJsonValue &value, const QString &prefix = QString());

// The value at `path`, or undefined.
QJsonValue jsonAt(const QJsonValue &root, const QString &path);

// One line per expectation the state does not meet.
QStringList unmetExpectations(const QVector<Expectation> &expected, const QJsonObject &state);

// The layout mode codes as a short list ("1-16, 40-42, 60, 61, ...").
QString layoutCodesText();

// Compact text of a value: numbers, true/false, null, quoted strings.
QString jsonText(const QJsonValue &value);
