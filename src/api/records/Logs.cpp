// SPDX-License-Identifier: Apache-2.0
#include "api/records/Logs.h"

#include "api/records/Decode.h"

namespace kelvo {

template <class Tag>
std::optional<VerificationEntry<Tag>> VerificationEntry<Tag>::decode(const QJsonObject &object)
{
    VerificationEntry r;
    // createdAt is decoded only from an object. id and status take whole numbers only, so 7.5
    // leaves them absent.
    records::read(object, "createdAt", r.createdAt);
    records::read(object, "error", r.error);
    records::read(object, "faceResult", r.faceResult);
    records::read(object, "id", r.id);
    records::read(object, "livenessResult", r.livenessResult);
    records::read(object, "result", r.result);
    records::read(object, "status", r.status);
    return r;
}

// These lines supply decode for both aliases, which the header declares extern.
template struct VerificationEntry<LogsTag>;
template struct VerificationEntry<ResultsTag>;

} // namespace kelvo
