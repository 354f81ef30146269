// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/Export.h>

#include <QString>

#include <optional>
#include <variant>

namespace kelvo {

// The error the SDK raises on its own: a reason that is either a message text already in the
// user's language, a text the server sent, or a bare message key.
class KELVO_EXPORT CustomError {
public:
    explicit CustomError(QString reason);

    QString reason;

    // The reason, unchanged.
    QString description() const;
    // The reason looked up once more as a message key; a reason that is no key comes back as is.
    std::optional<QString> errorDescription() const;
};

// The HTTP facility's own error: why a request did not produce an accepted reply.
struct KELVO_EXPORT HttpError {
    enum class Kind {
        InvalidUrl,         // the address could not be turned into a request
        Transport,          // connection refused, reset, host not found, TLS failure, ...
        TimedOut,           // the request or resource time-out ran out
        UnacceptableStatus, // a reply whose status code is outside the accepted set
        Cancelled,          // the request was abandoned before it finished
        Offline,            // no network at all
    };

    Kind kind = Kind::Transport;
    int statusCode = 0; // the reply's status code, 0 when there was no reply
    QString detail;     // the transport's own words, for diagnostics

    QString localizedDescription() const;
};

// The one error type that travels through failure callbacks, and what the host's delegate is
// given when a run fails: localizedDescription() is the text the user was shown.
class KELVO_EXPORT Error {
public:
    Error(CustomError error) : m_value(std::move(error)) {}
    Error(HttpError error) : m_value(std::move(error)) {}

    bool isCustom() const { return std::holds_alternative<CustomError>(m_value); }
    bool isHttp() const { return std::holds_alternative<HttpError>(m_value); }
    const CustomError *custom() const { return std::get_if<CustomError>(&m_value); }
    const HttpError *http() const { return std::get_if<HttpError>(&m_value); }

    // What a screen shows: a CustomError's errorDescription, the HTTP error's own description.
    QString localizedDescription() const;

private:
    std::variant<HttpError, CustomError> m_value;
};

} // namespace kelvo
