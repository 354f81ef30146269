// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes, as a reply body, to the decoder of every record type.
//
// Beyond "no crash, no sanitizer report" it checks what every caller relies on: a body that is a
// JSON object always gives a present record, anything else an absent one, and an envelope never
// holds both an error text and a payload.

#include "api/records/Records.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace kelvo;

// Each record type decodes the same parsed object: parsing the body again for every type spent
// nearly all the time (and the allocations) in the JSON parser, on the same text each time.
template <class R>
void decodeAs(const QJsonObject &object)
{
    if (!R::decode(object).has_value())
        std::abort();
}

template <class Payload>
void decodeEnvelope(const QJsonObject &object)
{
    const auto envelope = BaseResponse<Payload>::decode(object);
    if (!envelope || (envelope->error && envelope->message))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Nothing here is meant to log; a message per input would only slow the fuzzer down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QJsonObject> object = records::replyObject(body);

    // decodeRecord() is this parse and a decode; what a caller gets for a body that is no object
    // is checked here, what it gets for an object below, type by type.
    if (!object) {
        if (decodeRecord<BaseResponse<Register>>(body))
            std::abort();
        return 0;
    }

    decodeEnvelope<Register>(*object);
    decodeEnvelope<LivenessLink>(*object);
    decodeAs<StringResponse>(*object);
    decodeAs<ApiError>(*object);
    decodeAs<OauthInformation>(*object);
    decodeAs<AdditionalInformation>(*object);
    decodeAs<Register>(*object);
    decodeAs<LivenessLink>(*object);
    decodeAs<Config>(*object);
    decodeAs<HttpTimeOutConfig>(*object);
    decodeAs<TimeoutConfig>(*object);
    decodeAs<PreviewSize>(*object);
    decodeAs<FailureStrategyList>(*object);
    decodeAs<User>(*object);
    decodeAs<Logs>(*object);
    decodeAs<Results>(*object);
    decodeAs<CreatedAt>(*object);
    decodeAs<UpdatedAt>(*object);
    decodeAs<Roles>(*object);
    decodeAs<Privileges>(*object);
    decodeAs<Link>(*object);
    return 0;
}
