#include "link/senderreaders.h"

#include <algorithm>

SenderReaders::Entry *SenderReaders::find(const QHostAddress &sender, quint16 port)
{
    for (Entry &e : m_entries) {
        if (e.port == port && e.address == sender)
            return &e;
    }
    return nullptr;
}

void SenderReaders::collect(const QHostAddress &sender, quint16 port, const char *data, int count,
                            const FrameReader::Deliver &deliver)
{
    if (count <= 0)
        return; // an empty datagram carries nothing, and costs no sender's place
    Entry *entry = find(sender, port);
    if (!entry) {
        if (int(m_entries.size()) >= MaxSenders) {
            const auto oldest = std::min_element(
                m_entries.begin(), m_entries.end(),
                [](const Entry &a, const Entry &b) { return a.lastHeard < b.lastHeard; });
            oldest->reader->clear();
            m_entries.erase(oldest);
        }
        m_entries.push_back({sender, port, 0, std::make_shared<FrameReader>()});
        entry = &m_entries.back();
    }
    entry->lastHeard = ++m_clock;
    const std::shared_ptr<FrameReader> reader = entry->reader;
    reader->collect(data, count, deliver);
}

void SenderReaders::clear()
{
    for (Entry &e : m_entries)
        e.reader->clear();
    m_entries.clear();
}

int SenderReaders::pending(const QHostAddress &sender, quint16 port) const
{
    for (const Entry &e : m_entries) {
        if (e.port == port && e.address == sender)
            return e.reader->pending();
    }
    return 0;
}
