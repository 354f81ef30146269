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

template <class R>
void decodeAs(const QByteArray &body, bool isObject)
{
    const std::optional<R> record = decodeRecord<R>(body);
    if (record.has_value() != isObject)
        std::abort();
}

template <class Payload>
void decodeEnvelope(const QByteArray &body, bool isObject)
{
    decodeAs<BaseResponse<Payload>>(body, isObject);
    const auto envelope = decodeRecord<BaseResponse<Payload>>(body);
    if (envelope && envelope->error && envelope->message)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool isObject = records::replyObject(body).has_value();

    decodeEnvelope<Register>(body, isObject);
    decodeEnvelope<LivenessLink>(body, isObject);
    decodeAs<StringResponse>(body, isObject);
    decodeAs<ApiError>(body, isObject);
    decodeAs<OauthInformation>(body, isObject);
    decodeAs<AdditionalInformation>(body, isObject);
    decodeAs<Register>(body, isObject);
    decodeAs<LivenessLink>(body, isObject);
    decodeAs<Config>(body, isObject);
    decodeAs<HttpTimeOutConfig>(body, isObject);
    decodeAs<TimeoutConfig>(body, isObject);
    decodeAs<PreviewSize>(body, isObject);
    decodeAs<FailureStrategyList>(body, isObject);
    decodeAs<User>(body, isObject);
    decodeAs<Logs>(body, isObject);
    decodeAs<Results>(body, isObject);
    decodeAs<CreatedAt>(body, isObject);
    decodeAs<UpdatedAt>(body, isObject);
    decodeAs<Roles>(body, isObject);
    decodeAs<Privileges>(body, isObject);
    decodeAs<Link>(body, isObject);

    // The text overload goes through UTF-16 and back; invalid UTF-8 becomes replacement characters,
    // so only the absence of crashes is checked there.
    (void)decodeRecord<BaseResponse<Register>>(QString::fromUtf8(body));
    return 0;
}
