// SPDX-License-Identifier: Apache-2.0
#include "api/records/StringResponse.h"

#include "api/records/Decode.h"

namespace kelvo {

// Reads the five flat keys. None is required, so the result is never nullopt, and a reply with
// none of these keys gives a record whose fields are all empty.
std::optional<StringResponse> StringResponse::decode(const QJsonObject &object)
{
    StringResponse r;
    records::read(object, "timestamp", r.timestamp);
    records::read(object, "status", r.status);
    records::read(object, "error", r.error);
    records::read(object, "message", r.message);
    records::read(object, "path", r.path);
    return r;
}

// Same approach for the error body: three independent reads and no failure as a whole. "status"
// goes into a qint64, as StringResponse's status does.
std::optional<ApiError> ApiError::decode(const QJsonObject &object)
{
    ApiError r;
    records::read(object, "error", r.error);
    records::read(object, "message", r.message);
    records::read(object, "status", r.status);
    return r;
}

} // namespace kelvo
