#pragma once
// Login cookies for the control page: a browser that sent the token once
// holds a random session id in an HttpOnly, SameSite=Strict cookie instead of
// the token. Sessions live in memory only (a restart asks for the token
// again), expire after MaxAgeSeconds and are bounded in number: past
// MaxSessions the oldest gives way.

#include <QByteArray>
#include <QList>
#include <chrono>

class LoginSessions
{
public:
    static constexpr int MaxSessions = 64;
    static constexpr int MaxAgeSeconds = 12 * 3600;
    static constexpr const char *CookieName = "lv4420_session";

    using Clock = std::chrono::steady_clock;

    // A new session; the Set-Cookie value that hands it to the browser.
    QByteArray open(Clock::time_point now = Clock::now());
    // Whether a Cookie header carries a session that has not expired.
    bool admits(const QByteArray &cookieHeader, Clock::time_point now = Clock::now()) const;
    // Ends the session a Cookie header carries, if any.
    void close(const QByteArray &cookieHeader);
    // The Set-Cookie value that makes the browser forget its cookie.
    static QByteArray clearingCookie();

    int count() const { return int(m_sessions.size()); }

private:
    struct Session {
        QByteArray idHash; // SHA-256 of the id: the id itself is not kept
        Clock::time_point expires;
    };
    static QByteArray idIn(const QByteArray &cookieHeader);

    QList<Session> m_sessions; // oldest first
};
