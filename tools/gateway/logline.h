#pragma once
// Where the gateway's lines go. On a terminal or a pipe: news on stdout,
// faults on stderr ("lv4420-gateway: ..."), as always. Under systemd, when
// stderr is the journal (JOURNAL_STREAM names it), each line is a journal
// entry with fields a facility can search by: LV4420_DEVICE (the device's
// name), LV4420_LINK (the link's state), LV4420_EVENT (start, link, command,
// client, token, fault) and a priority.

#include <QString>

namespace logline
{

enum class Event { Start, Link, Command, Client, Token, Fault };

// Fields every later entry carries.
void setDevice(const QString &name);
void setLink(const QString &state);

// One line; Start and Link are news, the others faults.
void write(Event event, const QString &line);

// Whether entries go to the journal (decided once).
bool toJournal();

} // namespace logline
