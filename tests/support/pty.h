#pragma once
// A pseudo-terminal pair for serial-path tests: the test writes and reads the
// master side; the code under test opens the slave path as its serial port.

#include <QByteArray>
#include <QString>

class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Writes all bytes to the master side.
    bool write(const QByteArray &bytes);
    // Reads whatever the master side holds now (non-blocking).
    QByteArray readAvailable();
    // Closes the master side (the slave then sees a hang-up).
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
