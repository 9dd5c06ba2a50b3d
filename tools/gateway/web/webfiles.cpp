#include "tools/gateway/web/webfiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

// The resource bundle lives in a static library: it is registered by hand.
static void registerWebResources()
{
    Q_INIT_RESOURCE(lvweb);
}

namespace
{

struct Type {
    const char *suffix;
    const char *contentType;
};
const Type Types[] = {
    {"html", "text/html; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"json", "application/json"},
    {"svg", "image/svg+xml"},
};

// Every file of the bundle, read once: together they are a few dozen KiB.
QHash<QByteArray, WebFile> loadFiles()
{
    registerWebResources();
    QHash<QByteArray, WebFile> files;
    QDirIterator it(QStringLiteral(":/web"), QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        const QByteArray suffix = QFileInfo(f.fileName()).suffix().toLatin1();
        for (const Type &t : Types) {
            if (suffix == t.suffix && f.open(QIODevice::ReadOnly))
                files.insert('/' + QFileInfo(f.fileName()).fileName().toLatin1(),
                             WebFile{t.contentType, f.readAll()});
        }
    }
    return files;
}

} // namespace

const WebFile *webFile(const QByteArray &path)
{
    static const QHash<QByteArray, WebFile> files = loadFiles();
    const auto it = files.constFind(path == "/" ? QByteArray("/index.html") : path);
    return it == files.constEnd() ? nullptr : &it.value();
}
