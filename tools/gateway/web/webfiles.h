#pragma once
// The control page's files, built into the program as Qt resources under
// ":/web/" (the HTML, CSS and JavaScript modules of page/ and the layout
// tables written at build time as layouts.json).

#include <QByteArray>

struct WebFile {
    QByteArray contentType;
    QByteArray body;
};

// The file a request path names ("/" is index.html), or nullptr: only plain
// names of the page's own files are served.
const WebFile *webFile(const QByteArray &path);
