#pragma once
// Who may ask: the API token, read from the first line of a file and compared
// with what a request presents in a time that does not depend on where they
// differ; and, without a token, whether a request names this host's loopback.

#include <QByteArray>
#include <QString>

constexpr int MinTokenLength = 16;

// The token in `path` (its first line, without the line end), or an empty
// array with `error` saying why there is none.
QByteArray readToken(const QString &path, QString *error);

// Whether an Authorization header value is "Bearer <token>" for `token`.
// Both are hashed first, so neither their contents nor their lengths show in
// the time taken.
bool bearerMatches(const QByteArray &authorization, const QByteArray &token);

// Whether a Host header names a loopback host ("127.0.0.1:8420", "[::1]:8420",
// "localhost"; an empty one too), so that a web page whose name resolves to
// this host cannot reach a server that takes no token.
bool isLoopbackHost(const QByteArray &hostHeader);
