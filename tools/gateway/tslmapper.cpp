#include "tools/gateway/tslmapper.h"

#include "protocol/statuspayload.h"

#include <QJsonArray>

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

bool TslMapper::isTallyColour(size_t attribute, int colour)
{
    for (const tsl::Tally t : {tsl::Tally::Red, tsl::Tally::Green, tsl::Tally::Amber}) {
        if (coloursOf(t)[attribute] == colour)
            return true;
    }
    return false;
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
    // What the device shows replaces what was believed, for every value the
    // reply reflects (nothing of it is still on its way). Then each window
    // fed by TSL gets again whatever it lacks: a label or tally lost with a
    // device restart, a preset load or a cut is put back within a reply.
    const bool first = !m_deviceKnown;
    m_deviceKnown = true;
    for (int n = 1; n <= Windows; ++n) {
        const WindowStatus &reported = status.windows[size_t(n - 1)];
        Window &w = m_windows[size_t(n)];
        w.source = reported.source;
        if (first || settled(n, Attribute::Text))
            w.text = reported.umdText;
        const int index = indexOf(n);
        const bool fed = index >= 1 && index <= Windows && m_sources[size_t(index)].known;
        const std::array<int, 2> tally =
            fed ? coloursOf(m_sources[size_t(index)].tally) : std::array<int, 2>{-1, -1};
        const int reportedColours[2] = {reported.umdBackgroundColor, reported.umdTextColor};
        for (size_t k = 0; k < w.colours.size(); ++k) {
            Colour &c = w.colours[k];
            const bool isSettled = first || settled(n, colourAttributes[k]);
            // Under a tally, a colour other than the tally's was set by the
            // device itself (a preset, a restart) or by someone else: it is
            // the window's own colour from now on. While a tally colour is
            // still on its way, only a colour no tally uses can be told apart
            // from a reply that is merely older than it.
            if (tally[k] >= 0 && c.own && reportedColours[k] != tally[k] &&
                (isSettled || !isTallyColour(k, reportedColours[k])))
                c.own = reportedColours[k];
            if (isSettled)
                c.shown = reportedColours[k];
        }
        if (fed)
            apply(n);
        else
            restoreColours(n);
    }
}

QJsonObject TslMapper::state() const
{
    QJsonArray sources;
    for (int i = 1; i <= Windows; ++i) {
        const Source &s = m_sources[size_t(i)];
        if (s.known)
            sources.append(QJsonObject{{QStringLiteral("index"), i},
                                       {QStringLiteral("label"), s.label},
                                       {QStringLiteral("tally"), int(s.tally)}});
    }
    QJsonArray own;
    for (int n = 1; n <= Windows; ++n) {
        const Window &w = m_windows[size_t(n)];
        if (w.colours[0].own || w.colours[1].own)
            own.append(QJsonObject{{QStringLiteral("window"), n},
                                   {QStringLiteral("background"), w.colours[0].own.value_or(-1)},
                                   {QStringLiteral("text"), w.colours[1].own.value_or(-1)}});
    }
    return QJsonObject{{QStringLiteral("sources"), sources}, {QStringLiteral("ownColours"), own}};
}

bool TslMapper::loadState(const QJsonObject &state)
{
    const auto number = [](const QJsonValue &v, int lo, int hi, int *out) {
        if (!v.isDouble() || v.toDouble() != double(v.toInt()) || v.toInt() < lo || v.toInt() > hi)
            return false;
        *out = v.toInt();
        return true;
    };
    std::array<Source, Windows + 1> sources{};
    std::array<Window, Windows + 1> windows{};
    for (const QJsonValue &v : state.value(QStringLiteral("sources")).toArray()) {
        const QJsonObject o = v.toObject();
        int index = 0;
        int tally = 0;
        if (!number(o.value(QStringLiteral("index")), 1, Windows, &index) ||
            !number(o.value(QStringLiteral("tally")), 0, 3, &tally) ||
            !o.value(QStringLiteral("label")).isString())
            return false;
        sources[size_t(index)] = {true, o.value(QStringLiteral("label")).toString(),
                                  tsl::Tally(tally)};
    }
    for (const QJsonValue &v : state.value(QStringLiteral("ownColours")).toArray()) {
        const QJsonObject o = v.toObject();
        int window = 0;
        int colours[2] = {-1, -1};
        if (!number(o.value(QStringLiteral("window")), 1, Windows, &window) ||
            !number(o.value(QStringLiteral("background")), -1, 31, &colours[0]) ||
            !number(o.value(QStringLiteral("text")), -1, 15, &colours[1]))
            return false;
        for (size_t k = 0; k < 2; ++k) {
            if (colours[k] >= 0)
                windows[size_t(window)].colours[k].own = colours[k];
        }
    }
    m_sources = sources;
    m_windows = windows;
    return true;
}
