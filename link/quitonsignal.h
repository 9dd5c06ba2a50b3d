#pragma once
// SIGINT and SIGTERM end a program's event loop in an orderly way: the
// handler only writes a byte to a pipe, and the event loop quits when it
// reads it, so the program closes its sockets and ports on the way out.

#include <QObject>

namespace lv
{

// Sets up the handlers once, for the running QCoreApplication; false when
// the pipe could not be made. The notifier is a child of `parent`.
bool quitOnSignals(QObject *parent);

} // namespace lv
