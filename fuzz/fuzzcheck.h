#pragma once
// Shared by the fuzz targets: a property check that stops the run with the
// failed condition, and a message handler that keeps Qt's debug lines (one
// per encoded frame) out of the fuzzer's output.

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond);       \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

inline void fuzzQuiet()
{
    static const bool installed = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    (void)installed;
}

// Reads length-prefixed records from a fuzz input: one tag byte, one length
// byte, then up to that many bytes (fewer at the end of the input).
struct FuzzRecords {
    const uchar *data;
    size_t size;
    size_t at = 0;

    struct Record {
        uchar tag = 0;
        const uchar *bytes = nullptr;
        int count = 0;
    };

    bool next(Record &r)
    {
        if (size - at < 2)
            return false;
        r.tag = data[at];
        const size_t want = data[at + 1];
        at += 2;
        const size_t n = want < size - at ? want : size - at;
        r.bytes = data + at;
        r.count = int(n);
        at += n;
        return true;
    }
};
