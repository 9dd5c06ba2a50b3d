#pragma once
// Texts from outside the program (arguments, snapshot files, a device's
// reports) are untrusted: control characters in them would forge lines of the
// output or reach the operator's terminal as escape sequences.

#include <QByteArray>
#include <QString>

// Why `text` cannot be sent as a name or UMD text (a control character or a
// lone surrogate), or an empty string when it can.
QString textFault(const QString &text);

// `text` for a line of output: a backslash and every control character are
// written as escapes (\\, \t, \n, \r, \xHH), so that one text stays one field
// of one line and nothing reaches the terminal as a command.
QString escapedText(const QString &text);

// JSON text (UTF-8) with DEL and the C1 control characters written as \u00HH
// escapes; QJsonDocument already escapes those below 0x20.
QByteArray escapeJsonControls(const QByteArray &json);

// Decodes one command-line argument as UTF-8; false for bytes that are not
// valid UTF-8.
bool decodeArgument(const char *bytes, QString *text);
