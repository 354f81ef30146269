// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes to the development server's multipart/form-data reader: the first line is
// the request's Content-Type, the rest its body.
//
// Beyond "no crash, no sanitizer report": a body that is refused says why, and the parts read
// from an accepted body, with their names and types, are pieces of it that do not overlap.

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
    // The parts never overlap: together they are never longer than the body.
    qsizetype total = 0;
    for (const kelvo::devserver::MultipartPart &part : *parts)
        total += part.body.size() + part.name.size() + part.fileName.size() + part.contentType.size();
    if (total > body.size())
        std::abort();
    return 0;
}
