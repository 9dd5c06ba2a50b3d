#pragma once
// The one way this project reads a UDP socket: every datagram waiting, on
// every read notification, whatever it holds.

#include <QByteArray>
#include <QHostAddress>
#include <functional>

class QUdpSocket;

using DatagramSink =
    std::function<void(const QByteArray &datagram, const QHostAddress &sender, quint16 port)>;

// Reads every datagram waiting on `socket`, empty ones included, and hands
// each with its sender and the sender's port to `take`; returns how many were
// read. Call it from the socket's readyRead, and read the socket nowhere else.
//
// Qt 5's unbuffered QUdpSocket re-arms its read notifier only when a datagram
// is read: a notification that finds the socket already empty (read by a
// nested event loop, or a notification that was queued before the socket was
// emptied) would otherwise leave the socket deaf for good at the next
// datagram. So when nothing was waiting, one read is made anyway; it re-arms
// the notifier, and a datagram that arrived meanwhile is read whole.
int readAllDatagrams(QUdpSocket *socket, const DatagramSink &take);
