// The controller's snapshot reading: the file's bytes as JSON, then the
// state. Properties: a refused snapshot says why; an accepted one, written
// out again as the controller writes snapshots, reads back to the same state.

#include "device/statusjson.h"
#include "fuzz/fuzzcheck.h"

#include <QJsonDocument>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    if (!doc.isObject())
        return 0;
    QString error;
    const std::optional<StatusPayload> state = statusFromJson(doc.object(), &error);
    FUZZ_CHECK(state.has_value() == error.isEmpty());
    if (!state)
        return 0;

    const QByteArray written = QJsonDocument(statusToJson(*state)).toJson(QJsonDocument::Indented);
    const std::optional<StatusPayload> again =
        statusFromJson(QJsonDocument::fromJson(written).object(), &error);
    FUZZ_CHECK(again.has_value() && error.isEmpty());
    FUZZ_CHECK(*again == *state);
    return 0;
}
