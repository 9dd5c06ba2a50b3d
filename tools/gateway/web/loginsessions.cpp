/*
 * Keeps login sessions by the hash of a random id. open() makes the id, stores its hash with an
 * expiry time and returns the cookie; admits() and close() get the id back through idIn(), hash it
 * and search m_sessions. open() also clears out expired entries, while admits() only refuses them,
 * so count() can include sessions that have run out.
 */
#include "tools/gateway/web/loginsessions.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace
{

QByteArray hashOf(const QByteArray &id)
{
    return QCryptographicHash::hash(id, QCryptographicHash::Sha256);
}

// Compared in a time that does not depend on where they differ.
bool sameHash(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    uchar difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= uchar(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

QByteArray LoginSessions::open(Clock::time_point now)
{
    // 256 random bits from the system's generator, as URL-safe base64.
    QByteArray raw(32, Qt::Uninitialized);
    // Eight 32-bit words fill the 32 bytes exactly; the two numbers must change together.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 8);
    const QByteArray id =
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);

    // Runs backwards so that removeAt() does not shift entries still to be visited. Expired
    // sessions go first, so a live one gives way only when 64 live ones remain.
    for (int i = int(m_sessions.size()) - 1; i >= 0; --i) {
        if (m_sessions[i].expires <= now)
            m_sessions.removeAt(i);
    }
    while (m_sessions.size() >= MaxSessions)
        m_sessions.removeFirst();
    m_sessions.append({hashOf(id), now + std::chrono::seconds(MaxAgeSeconds)});

    return QByteArray(CookieName) + '=' + id +
           "; Path=/; Max-Age=" + QByteArray::number(MaxAgeSeconds) + "; HttpOnly; SameSite=Strict";
}

bool LoginSessions::admits(const QByteArray &cookieHeader, Clock::time_point now) const
{
    const QByteArray id = idIn(cookieHeader);
    if (id.isEmpty())
        return false;
    const QByteArray hash = hashOf(id);
    bool found = false;
    // The comparison stands left of the ||, so it runs for each session even after a match.
    for (const Session &s : m_sessions)
        found = (sameHash(s.idHash, hash) && s.expires > now) || found;
    return found;
}

void LoginSessions::close(const QByteArray &cookieHeader)
{
    const QByteArray id = idIn(cookieHeader);
    if (id.isEmpty())
        return;
    const QByteArray hash = hashOf(id);
    for (int i = int(m_sessions.size()) - 1; i >= 0; --i) {
        if (sameHash(m_sessions[i].idHash, hash))
            m_sessions.removeAt(i);
    }
}

QByteArray LoginSessions::clearingCookie()
{
    // Name and Path must equal those set in open(), or the browser keeps the old cookie.
    return QByteArray(CookieName) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict";
}

QByteArray LoginSessions::idIn(const QByteArray &cookieHeader)
{
    const QByteArray prefix = QByteArray(CookieName) + '=';
    // The first match wins. The '=' in the prefix keeps a longer name, such as lv4420_session2,
    // from matching.
    for (const QByteArray &part : cookieHeader.split(';')) {
        const QByteArray pair = part.trimmed();
        if (pair.startsWith(prefix))
            return pair.mid(prefix.size());
    }
    return {};
}
