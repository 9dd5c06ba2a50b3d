#pragma once
// What a stranger on the LAN sends to the panel's command port in a flood,
// as a fixed repeating mix: another device's status reports (its window 1
// named "STRANGER") and discovery answers, random bytes, runs of false frame
// headers, one oversized datagram in fifty (a status report followed by
// 60,000 random bytes) and status reports cut short. The random parts come
// from a fixed seed, so every run sends the same datagrams.

#include <QByteArray>
#include <QRandomGenerator>

class HostileDatagrams
{
public:
    HostileDatagrams();

    QByteArray next();

private:
    QByteArray garbage(int size);

    QRandomGenerator m_random{42};
    QByteArray m_status;
    QByteArray m_answer;
    QByteArray m_falseHeaders;
    QByteArray m_oversized;
    int m_count = 0;
};
