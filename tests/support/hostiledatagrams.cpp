#include "support/hostiledatagrams.h"

#include "protocol/statuspayload.h"
#include "device/devicemodel.h"

HostileDatagrams::HostileDatagrams()
{
    DeviceModel stranger(QStringLiteral("STRANGER"));
    StatusPayload state = stranger.status();
    state.windows[0].umdText = QStringLiteral("STRANGER");
    m_status = state.toFrame(1);
    m_answer = stranger.discoveryAnswer(1);
    for (int k = 0; k < 200; ++k)
        m_falseHeaders += QByteArray::fromHex("a56cff04a1ff01");
    m_oversized = m_status + garbage(60000);
}

QByteArray HostileDatagrams::garbage(int size)
{
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(m_random.generate());
    return bytes;
}

QByteArray HostileDatagrams::next()
{
    const int k = m_count++;
    switch (k % 5) {
    case 0:
        return m_status;
    case 1:
        return garbage(1 + int(m_random.bounded(1400)));
    case 2:
        return k % 50 == 2 ? m_oversized : m_falseHeaders;
    case 3:
        return m_answer;
    default:
        return m_status.left(int(m_random.bounded(m_status.size())));
    }
}
