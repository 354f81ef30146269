// Feeds arbitrary bytes to the development server's multipart/form-data reader: the first line is
// the request's Content-Type, the rest its body.
//
// Beyond "no crash, no sanitizer report": a body that is refused says why, and every part read
// from an accepted body is a piece of that body, as are its name and file name.

#include "MultipartParser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? input : input.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);

    QString error;
    const auto parts = kelvo::devserver::parseMultipart(contentType, body, &error);
    if (!parts) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    for (const kelvo::devserver::MultipartPart &part : *parts) {
        if (part.body.size() > body.size() || (!part.body.isEmpty() && !body.contains(part.body)))
            std::abort();
        if (!body.contains(part.name) || !body.contains(part.fileName) || !body.contains(part.contentType))
            std::abort();
    }
    return 0;
}
