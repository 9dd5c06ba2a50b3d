// The status payload decoder and the text reader. Input: a read-all reply
// frame (or anything else).
//
// Properties: the text reader yields at most one character per two bytes and
// stops at a zero; a decoded state stays within its fields, and the frame
// built from it is whole and decodes to the same state.

#include "fuzz/fuzzcheck.h"
#include "link/frame.h"
#include "protocol/statuspayload.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int count = int(size);
    const QString text = readStatusText(data, count);
    FUZZ_CHECK(text.size() <= (count + 1) / 2);
    FUZZ_CHECK(!text.contains(QChar(0)));

    const QByteArray frame(reinterpret_cast<const char *>(data), count);
    const std::optional<StatusPayload> status = StatusPayload::fromFrame(frame);
    FUZZ_CHECK(status.has_value() == (count >= StatusPayload::MinFrameSize));
    if (!status)
        return 0;

    FUZZ_CHECK(status->outputFormatCode <= 0x0F && status->audioSource <= 0x1F);
    FUZZ_CHECK(status->deviceName.size() <= StatusPayload::NameLimit / 2);
    for (const WindowStatus &w : status->windows)
        FUZZ_CHECK(w.umdText.size() <= StatusPayload::UmdTextLimit / 2);

    const QByteArray rebuilt = status->toFrame(1);
    FUZZ_CHECK(lv::isValidFrame(rebuilt));
    const std::optional<StatusPayload> again = StatusPayload::fromFrame(rebuilt);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *status);
    return 0;
}
