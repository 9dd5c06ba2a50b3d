#pragma once

#include "link/framereader.h"

#include <QHostAddress>
#include <memory>
#include <vector>

// One frame reader per sender (address and port), so that a sender's bytes
// join only its own: a false header or half a frame from one host never
// holds back, swallows or takes over the frames of another, and two halves
// from one device still join. The serial line is one more sender (a null
// address, port 0).
//
// At most MaxSenders readers are kept; a new sender beyond that takes the
// place of the one heard from longest ago, whose unfinished bytes are lost.
class SenderReaders
{
public:
    static constexpr int MaxSenders = 16;

    void collect(const QHostAddress &sender, quint16 port, const char *data, int count,
                 const FrameReader::Deliver &deliver);
    // Forgets every sender and their unfinished bytes.
    void clear();

    int senders() const { return int(m_entries.size()); }
    // Unfinished bytes kept for `sender` (0 when it is not known).
    int pending(const QHostAddress &sender, quint16 port) const;

private:
    struct Entry {
        QHostAddress address;
        quint16 port = 0;
        quint64 lastHeard = 0;
        // Shared so that a reader stays alive while it delivers, even if a
        // receiver clears the set or a nested read evicts it meanwhile.
        std::shared_ptr<FrameReader> reader;
    };
    Entry *find(const QHostAddress &sender, quint16 port);

    std::vector<Entry> m_entries;
    quint64 m_clock = 0;
};
