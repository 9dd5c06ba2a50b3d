#pragma once
// The body of POST /api/v1/command, {"command": "layout", "args": ["92"]},
// read into the controller's command words and checked with its command
// table: the same arguments are accepted, with the same messages. A
// two-word command is one string ("ip static"); arguments are strings.
// scan, status, snapshot and salvo are not offered (the API has its own
// status and salvos; files on the gateway's host are not the client's).

#include "device/commands.h"

#include <QByteArray>

// The plan for the body; throws ArgumentError with the message for the
// client. Safe to call from any thread.
Plan planApiCommand(const QByteArray &body);
