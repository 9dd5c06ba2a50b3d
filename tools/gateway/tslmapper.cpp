#include "tools/gateway/tslmapper.h"

#include "protocol/statuspayload.h"

TslMapper::TslMapper(Mode mode, SendText sendText, SendBackground sendBackground)
    : m_mode(mode), m_sendText(std::move(sendText)), m_sendBackground(std::move(sendBackground))
{
}

int TslMapper::colourOf(tsl::Tally tally)
{
    switch (tally) {
    case tsl::Tally::Red:
        return RedColour;
    case tsl::Tally::Green:
        return GreenColour;
    case tsl::Tally::Amber:
        return YellowColour;
    case tsl::Tally::Off:
        break;
    }
    return -1;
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
    const int colour = colourOf(s.tally);
    if (colour < 0) {
        restoreBackground(window);
        return;
    }
    if (!w.ownBackground)
        w.ownBackground = w.background;
    if (w.background != colour) {
        w.background = colour;
        m_sendBackground(window, colour);
    }
}

void TslMapper::restoreBackground(int window)
{
    Window &w = m_windows[size_t(window)];
    if (!w.ownBackground)
        return;
    const int own = *w.ownBackground;
    w.ownBackground.reset();
    if (w.background != own && own >= 0) {
        w.background = own;
        m_sendBackground(window, own);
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
            w.background = reported.umdBackgroundColor;

        const bool rerouted = m_mode == Mode::Inputs && w.source != oldSource;
        if (!first && !rerouted)
            continue;
        const int index = indexOf(n);
        if (index >= 1 && index <= Windows && m_sources[size_t(index)].known)
            apply(n);
        else
            restoreBackground(n);
    }
}
