#include "tools/gateway/failedtokens.h"

std::chrono::milliseconds FailedTokens::failed(const std::string &address)
{
    using namespace std::chrono;
    const auto now = steady_clock::now();
    QString line;
    milliseconds delay{0};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Bounded: a flood from many addresses forgets the old ones.
        if (m_records.size() >= MaxAddresses && !m_records.count(address))
            m_records.clear();
        const bool known = m_records.count(address) != 0;
        Record &r = m_records[address];
        if (!known || now - r.windowStart >= minutes(1)) {
            r.windowStart = now;
            r.inWindow = 0;
        }
        ++r.inWindow;
        ++r.sinceNote;
        if (!known || now - r.lastNote >= minutes(1)) {
            line = QStringLiteral("http: %1 request(s) without a valid token from %2")
                       .arg(r.sinceNote)
                       .arg(QString::fromStdString(address));
            r.lastNote = now;
            r.sinceNote = 0;
        }
        if (r.inWindow > FreeFailures)
            delay = Delay;
    }
    if (!line.isEmpty() && m_note)
        m_note(line);
    return delay;
}
