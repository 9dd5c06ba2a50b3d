#pragma once

#include <QHostAddress>

// Where the link objects send and listen. The defaults are what the device
// speaks; tools and tests change them before the link objects are created
// (the command socket binds in its constructor).
struct LinkEndpoints {
    QHostAddress broadcastAddress{QHostAddress::Broadcast}; // discovery destination
    quint16 devicePort = 7000;                              // device's UDP port
    quint16 localPort = 7000; // local command port; 0 lets the system choose
    // When the local port is in use: any free port instead (the port left
    // unbound otherwise).
    bool localPortOrAnyFree = false;
};
