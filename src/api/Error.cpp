// SPDX-License-Identifier: Apache-2.0
#include "api/Error.h"

#include "i18n/LocalizeStrings.h"
#include "i18n/Localized.h"

#include <variant>

namespace kelvo {

// Builds the SDK's error values: either a custom reason or an HTTP failure, each kept in a Private
// together with a public code, an HTTP status and an optional cause. An HttpError's code comes
// from its kind through codeOf, and its status comes from the failure itself. A custom error takes
// the code and status the caller passes, or the status of the cause it wraps. The text for a
// person is the custom reason's localized text (falling back to the raw reason) or HttpError's own
// wording. withCode builds a new Private instead of changing the one d points at.
CustomError::CustomError(QString reason) : reason(std::move(reason)) {}

QString CustomError::description() const
{
    return reason;
}

std::optional<QString> CustomError::errorDescription() const
{
    // The reason itself is the key handed to localized(); when this holds nothing,
    // Error::localizedDescription shows the raw reason.
    return localized(reason, QString());
}

QString HttpError::localizedDescription() const
{
    switch (kind) {
    case Kind::InvalidUrl:
        return QStringLiteral("The request address is not a valid URL.");
    case Kind::TimedOut:
        return QStringLiteral("The request timed out.");
    case Kind::UnacceptableStatus:
        // For example, a status of 503 reads "Response status code was unacceptable: 503."
        return QStringLiteral("Response status code was unacceptable: %1.").arg(statusCode);
    case Kind::Cancelled:
        return QStringLiteral("The request was cancelled.");
    case Kind::Offline:
        return QStringLiteral("The Internet connection appears to be offline.");
    case Kind::Refused:
        // The person reads the usual network text; why, and the setting that decides it, go to the console only.
        return LocalizeStrings::CommonStrings::networkConnectionError();
    case Kind::Transport:
    // Both fall through to the generic connection text below, which is not localized.
    case Kind::TlsRefused:
        break;
    }
    // For example, the detail "host not found" gives "The connection to the server failed: host
    // not found"; an empty detail gives the sentence alone.
    return detail.isEmpty() ? QStringLiteral("The connection to the server failed.")
                            : QStringLiteral("The connection to the server failed: %1").arg(detail);
}

class Error::Private {
public:
    // Holds exactly one of the two, so custom() and http() each return null for the other, and at
    // least one of them is always non-null.
    std::variant<HttpError, CustomError> value;
    Code code = Code::Unknown;
    int httpStatus = 0;
    std::optional<Error> cause;
};

namespace {

// Transport and Offline both map to NoNetwork; InvalidUrl maps to Unknown.
Error::Code codeOf(const HttpError &error)
{
    switch (error.kind) {
    case HttpError::Kind::Transport:
    case HttpError::Kind::Offline:
        return Error::Code::NoNetwork;
    case HttpError::Kind::TimedOut:
        return Error::Code::TimedOut;
    case HttpError::Kind::TlsRefused:
        return Error::Code::TlsRefused;
    case HttpError::Kind::UnacceptableStatus:
        return Error::Code::ServerRefused;
    case HttpError::Kind::Cancelled:
        return Error::Code::Cancelled;
    case HttpError::Kind::Refused:
        return Error::Code::AddressRefused;
    case HttpError::Kind::InvalidUrl:
        break;
    }
    return Error::Code::Unknown;
}

} // namespace

// An error built from a reason alone carries the code Unknown.
Error::Error(CustomError error) : Error(std::move(error), Code::Unknown) {}

Error::Error(HttpError error)
{
    auto value = std::make_shared<Private>();
    value->code = codeOf(error);
    // Copied for every kind, not only UnacceptableStatus, so the status is whatever the HttpError
    // carries.
    value->httpStatus = error.statusCode;
    value->value = std::move(error);
    d = std::move(value);
}

Error::Error(CustomError error, Code code, int httpStatus)
{
    auto value = std::make_shared<Private>();
    value->value = std::move(error);
    value->code = code;
    value->httpStatus = httpStatus;
    d = std::move(value);
}

Error::Error(CustomError error, Code code, const Error &cause)
{
    auto value = std::make_shared<Private>();
    value->value = std::move(error);
    value->code = code;
    // The outer error reports the cause's status, so an HTTP failure wrapped in a custom reason
    // still shows, for example, its 401.
    value->httpStatus = cause.httpStatus();
    value->cause = cause;
    d = std::move(value);
}

Error::Error(const Error &other) = default;
Error &Error::operator=(const Error &other) = default;
Error::~Error() = default;

bool Error::isCustom() const
{
    return std::holds_alternative<CustomError>(d->value);
}

bool Error::isHttp() const
{
    return std::holds_alternative<HttpError>(d->value);
}

const CustomError *Error::custom() const
{
    return std::get_if<CustomError>(&d->value);
}

const HttpError *Error::http() const
{
    return std::get_if<HttpError>(&d->value);
}

QString Error::localizedDescription() const
{
    if (const CustomError *error = custom())
        return error->errorDescription().value_or(error->reason);
    // Reached only when the variant holds an HttpError, so http() is not null here.
    return http()->localizedDescription();
}

Error::Code Error::code() const
{
    return d->code;
}

QString Error::codeName() const
{
    return kelvo::codeName(d->code);
}

int Error::httpStatus() const
{
    return d->httpStatus;
}

QString Error::message() const
{
    return localizedDescription();
}

const Error *Error::cause() const
{
    // Points into the Private that d holds; it stays valid only while some Error sharing that
    // Private lives.
    return d->cause ? &*d->cause : nullptr;
}

Error Error::withCode(Code code) const
{
    Error copy = *this;
    // Copies the value, status and cause into a fresh Private, so this Error and its other copies
    // keep their old code.
    auto value = std::make_shared<Private>(*d);
    value->code = code;
    copy.d = std::move(value);
    return copy;
}

QString codeName(Error::Code code)
{
    switch (code) {
    case Error::Code::Unknown:
        return QStringLiteral("Unknown");
    case Error::Code::InvalidIdentity:
        return QStringLiteral("InvalidIdentity");
    case Error::Code::OutOfService:
        return QStringLiteral("OutOfService");
    case Error::Code::NoNetwork:
        return QStringLiteral("NoNetwork");
    case Error::Code::TimedOut:
        return QStringLiteral("TimedOut");
    case Error::Code::TlsRefused:
        return QStringLiteral("TlsRefused");
    case Error::Code::ServerRefused:
        return QStringLiteral("ServerRefused");
    case Error::Code::LivenessRefused:
        return QStringLiteral("LivenessRefused");
    case Error::Code::IdentificationRefused:
        return QStringLiteral("IdentificationRefused");
    case Error::Code::CameraUnavailable:
        return QStringLiteral("CameraUnavailable");
    case Error::Code::Cancelled:
        return QStringLiteral("Cancelled");
    case Error::Code::AlreadyRunning:
        return QStringLiteral("AlreadyRunning");
    case Error::Code::AddressRefused:
        return QStringLiteral("AddressRefused");
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to Code.
    return QStringLiteral("Unknown");
}

} // namespace kelvo
