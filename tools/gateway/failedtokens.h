#pragma once
// Requests without a valid token, counted per client address: each address
// is logged once a minute at most, and one that keeps failing is slowed, so
// that guessing tokens costs time and shows in the log. Any thread.

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class FailedTokens
{
public:
    // Failures within a minute before an address is slowed, and by how much.
    static constexpr int FreeFailures = 3;
    static constexpr std::chrono::milliseconds Delay{250};

    using Note = std::function<void(const QString &line)>;
    explicit FailedTokens(Note note) : m_note(std::move(note)) {}

    // A request from `address` had no valid token: logs when due and
    // returns how long to hold the answer back.
    std::chrono::milliseconds failed(const std::string &address);

private:
    struct Record {
        std::chrono::steady_clock::time_point windowStart;
        int inWindow = 0;
        std::chrono::steady_clock::time_point lastNote;
        int sinceNote = 0;
    };
    static constexpr std::size_t MaxAddresses = 1024;

    Note m_note;
    std::mutex m_mutex;
    std::map<std::string, Record> m_records;
};
