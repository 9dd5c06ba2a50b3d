#pragma once
// Drives a UDP socket's read notification by hand, for the tests of the
// readers that must survive one that finds nothing to read.

#include <QMetaObject>
#include <QObject>
#include <QUdpSocket>

// Makes `socket` handle a read notification now, as its event loop does when
// the system says the socket is readable; with nothing waiting this is the
// stale notification a nested event loop or an earlier read can leave behind.
// False when the socket has no socket engine with such a slot.
inline bool notifyRead(QUdpSocket &socket)
{
    for (QObject *child : socket.children()) {
        if (child->metaObject()->indexOfSlot("readNotification()") >= 0)
            return QMetaObject::invokeMethod(child, "readNotification", Qt::DirectConnection);
    }
    return false;
}
