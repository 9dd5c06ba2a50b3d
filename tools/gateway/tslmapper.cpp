#include "tools/gateway/tslmapper.h"

#include "protocol/statuspayload.h"

TslMapper::TslMapper(Mode mode, SendText sendText, SendColour sendColour)
    : m_mode(mode), m_sendText(std::move(sendText)), m_sendColour(std::move(sendColour))
{
}

std::array<int, 2> TslMapper::coloursOf(tsl::Tally tally)
{
    // By tally (off, red, green, amber): background, then the text colour
    // that reads on it.
    static constexpr std::array<int, 2> table[] = {{-1, -1},
                                                   {RedColour, WhiteColour},
                                                   {GreenColour, BlackColour},
                                                   {YellowColour, BlackColour}};
    return table[size_t(tally)];
}

int TslMapper::indexOf(int window) const
{
    return m_mode == Mode::Inputs ? m_windows[size_t(window)].source : window;
}

void TslMapper::display(int index, const QString &label, tsl::Tally tally)
{
    if (index < 1 || index > Windows)
        return;
    m_sources[size_t(index)] = {true, label, tally};
    if (!m_deviceKnown)
        return; // applied once the device's state is known
    for (int w = 1; w <= Windows; ++w) {
        if (indexOf(w) == index)
            apply(w);
    }
}

void TslMapper::apply(int window)
{
    const Source &s = m_sources[size_t(indexOf(window))];
    Window &w = m_windows[size_t(window)];
    if (w.text != s.label) {
        w.text = s.label;
        m_sendText(window, s.label);
    }
    if (s.tally == tsl::Tally::Off) {
        restoreColours(window);
        return;
    }
    const std::array<int, 2> wanted = coloursOf(s.tally);
    for (size_t k = 0; k < w.colours.size(); ++k) {
        Colour &c = w.colours[k];
        if (!c.own)
            c.own = c.shown;
        if (c.shown != wanted[k]) {
            c.shown = wanted[k];
            m_sendColour(window, colourAttributes[k], wanted[k]);
        }
    }
}

void TslMapper::restoreColours(int window)
{
    Window &w = m_windows[size_t(window)];
    for (size_t k = 0; k < w.colours.size(); ++k) {
        Colour &c = w.colours[k];
        if (!c.own)
            continue;
        const int own = *c.own;
        c.own.reset();
        if (c.shown != own && own >= 0) {
            c.shown = own;
            m_sendColour(window, colourAttributes[k], own);
        }
    }
}

void TslMapper::deviceState(const StatusPayload &status, const Settled &settled)
{
    const bool first = !m_deviceKnown;
    m_deviceKnown = true;
    for (int n = 1; n <= Windows; ++n) {
        const WindowStatus &reported = status.windows[size_t(n - 1)];
        Window &w = m_windows[size_t(n)];
        const int oldSource = w.source;
        w.source = reported.source;
        if (first || settled(n, Attribute::Text))
            w.text = reported.umdText;
        if (first || settled(n, Attribute::Background))
            w.colours[0].shown = reported.umdBackgroundColor;
        if (first || settled(n, Attribute::TextColour))
            w.colours[1].shown = reported.umdTextColor;

        const bool rerouted = m_mode == Mode::Inputs && w.source != oldSource;
        if (!first && !rerouted)
            continue;
        const int index = indexOf(n);
        if (index >= 1 && index <= Windows && m_sources[size_t(index)].known)
            apply(n);
        else
            restoreColours(n);
    }
}
