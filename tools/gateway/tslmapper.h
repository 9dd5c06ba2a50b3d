#pragma once
// Turns TSL display messages into the device's UMD texts and background
// colours, sending only what differs from what the device shows.
//
// Mapping: by input (index N is SDI input N; its data goes to every window
// that currently shows input N, and follows re-routes) or by window (index N
// is window N). Indexes outside 1-16 are ignored.
//
// Tally: red, green and amber colour the window's UMD background Red, Green
// and Yellow, with a text colour that reads on it (White on Red, Black on
// Green and Yellow); tally off restores the colours the window had before
// the gateway coloured it. A window that stops showing an input with TSL
// data keeps its text and gets its own colours back.
//
// What the device shows is known from its status replies; a value the
// gateway asked for counts until a reply is known to reflect it (the
// `settled` test of deviceState), so a sender repeating its state sends
// nothing new. Every reply puts back what a window fed by TSL lacks: its
// label and its tally colours, after a device restart, a preset load or a
// change made elsewhere. Under a tally, a colour the device reports that is
// not the tally's becomes the window's own (a preset's colours are the new
// base), which tally off restores.

#include "tools/gateway/tsl.h"

#include <QJsonObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

struct StatusPayload;

class TslMapper
{
public:
    enum class Mode { Inputs, Windows };
    enum class Attribute { Text, Background, TextColour };

    // Windows are numbered 1-16.
    using SendText = std::function<void(int window, const QString &text)>;
    // `attribute` is Background or TextColour.
    using SendColour = std::function<void(int window, Attribute attribute, int colour)>;
    using Settled = std::function<bool(int window, Attribute attribute)>;

    static constexpr int Windows = 16;
    static constexpr int RedColour = 2;
    static constexpr int GreenColour = 4;
    static constexpr int YellowColour = 6;
    static constexpr int BlackColour = 0;
    static constexpr int WhiteColour = 7;

    TslMapper(Mode mode, SendText sendText, SendColour sendColour);

    // One display message; `label` is already cut to the UMD's size.
    void display(int index, const QString &label, tsl::Tally tally);
    // A status reply. `settled` says for a window's attribute whether the
    // reply reflects everything the gateway asked for it.
    void deviceState(const StatusPayload &status, const Settled &settled);

    // What a restarted gateway must know: the senders' labels and tallies
    // and each tallied window's own colours (which colour on the device is a
    // tally and which the window's). `loadState` takes what `state` gave;
    // false, with nothing changed, for anything else.
    QJsonObject state() const;
    bool loadState(const QJsonObject &state);

    // A tally's background and text colour, in colourAttributes order; -1
    // for off.
    static std::array<int, 2> coloursOf(tsl::Tally tally);

private:
    // One colour of a window's UMD label that a tally changes.
    struct Colour {
        int shown = -1;         // what the device shows, or what was asked last
        std::optional<int> own; // before the gateway coloured it
    };
    static constexpr Attribute colourAttributes[2] = {Attribute::Background, Attribute::TextColour};

    struct Source {
        bool known = false;
        QString label;
        tsl::Tally tally = tsl::Tally::Off;
    };
    struct Window {
        int source = 0;                  // input shown
        QString text;                    // what the device shows, or what was asked last
        std::array<Colour, 2> colours{}; // background, text colour
    };

    int indexOf(int window) const; // the TSL index that feeds a window
    // Whether a tally uses `colour` for colourAttributes[attribute].
    static bool isTallyColour(size_t attribute, int colour);
    void apply(int window);
    void restoreColours(int window);

    Mode m_mode;
    SendText m_sendText;
    SendColour m_sendColour;
    bool m_deviceKnown = false;
    std::array<Source, Windows + 1> m_sources{}; // by index, 1-16
    std::array<Window, Windows + 1> m_windows{}; // by window, 1-16
};
