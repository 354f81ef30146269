// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes, as what a client sends on one connection, to the development server's
// HTTP request reader.
//
// The bytes are read twice: all at once, and cut into pieces of a size the first byte chooses, as
// a socket may deliver them. Both readings must give the same requests and end the same way (the
// server's answer must not depend on how the bytes were cut), and every request must look like
// one the server can route: a target that starts with '/', a body under the limit.

#include "HttpRequestReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

using kelvo::devserver::HttpRequest;
using kelvo::devserver::HttpRequestReader;

struct Reading {
    QList<HttpRequest> requests;
    bool bad = false;
    int status = 0;
};

Reading read(const QByteArray &bytes, qsizetype piece)
{
    HttpRequestReader reader;
    Reading reading;
    for (qsizetype at = 0; at < bytes.size() && !reading.bad; at += piece) {
        reader.append(bytes.mid(at, piece));
        for (;;) {
            const HttpRequestReader::Step step = reader.next();
            if (step == HttpRequestReader::Step::Request) {
                reading.requests.append(reader.takeRequest());
            } else if (step == HttpRequestReader::Step::Bad) {
                reading.bad = true;
                reading.status = reader.errorStatus();
                if (reader.errorText().isEmpty()
                    || (reading.status != 400 && reading.status != 413 && reading.status != 431))
                    std::abort();
                break;
            } else if (step == HttpRequestReader::Step::NeedMore) {
                break;
            }
        }
    }
    return reading;
}

bool same(const HttpRequest &a, const HttpRequest &b)
{
    return a.method == b.method && a.target == b.target && a.path == b.path && a.query == b.query
           && a.headers == b.headers && a.body == b.body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 32;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    const Reading whole = read(bytes, qMax<qsizetype>(1, bytes.size()));
    const Reading pieces = read(bytes, piece);
    if (whole.bad != pieces.bad || whole.status != pieces.status || whole.requests.size() != pieces.requests.size())
        std::abort();
    for (qsizetype i = 0; i < whole.requests.size(); ++i) {
        const HttpRequest &request = whole.requests[i];
        if (!same(request, pieces.requests[i]))
            std::abort();
        if (!request.target.startsWith('/') || request.body.size() > HttpRequestReader::maxBodyBytes)
            std::abort();
    }
    return 0;
}
