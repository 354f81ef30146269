// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/Export.h>

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

/// The error the SDK raises on its own: a reason that is either a message text already in the
/// user's language, a text the server sent, or a bare message key.
class KELVO_EXPORT CustomError {
public:
    /// An error for `reason`.
    explicit CustomError(QString reason);

    /// The message text, the server's text, or the message key.
    QString reason;

    /// The reason, unchanged.
    QString description() const;
    /// The reason looked up once more as a message key; a reason that is no key comes back as is.
    std::optional<QString> errorDescription() const;
};

/// The HTTP facility's own error: why a request did not produce an accepted reply.
struct KELVO_EXPORT HttpError {
    /// What went wrong.
    enum class Kind {
        InvalidUrl,         ///< the address could not be turned into a request
        Transport,          ///< connection refused, reset, host not found, TLS failure, ...
        TimedOut,           ///< the request or resource time-out ran out
        UnacceptableStatus, ///< a reply whose status code is outside the accepted set
        Cancelled,          ///< the request was abandoned before it finished
        Offline,            ///< no network at all
        TlsRefused,         ///< the TLS handshake failed: the server's certificate was refused
        Refused,            ///< the address broke the trust rules: nothing was sent (Code::AddressRefused)
    };

    Kind kind = Kind::Transport; ///< what went wrong
    int statusCode = 0;          ///< the reply's status code, 0 when there was no reply
    QString detail;              ///< the transport's own words, for diagnostics

    /// The error in words, for diagnostics and for a screen that shows it.
    QString localizedDescription() const;
};

/// The one error type that travels through failure callbacks, and what the host is given when a
/// run fails.
///
/// A host program reads code() (machine-readable, stable across releases); message() is the text
/// the person was shown, in their language, unchanged; cause() is the error underneath, when
/// there is one (for a liveness give-up: the server's last refusal). Copies share one immutable
/// value, so an Error is cheap to copy and to keep.
class KELVO_EXPORT Error {
    Q_GADGET
    Q_PROPERTY(kelvo::Error::Code code READ code CONSTANT)
    Q_PROPERTY(QString codeName READ codeName CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(int httpStatus READ httpStatus CONSTANT)
public:
    /// Why a run failed, as a program reads it.
    enum class Code {
        Unknown = 0,           ///< none of the others
        InvalidIdentity,       ///< the national code or the card serial is not valid
        OutOfService,          ///< the server said it cannot verify anyone now (status 503)
        NoNetwork,             ///< no network, or the server could not be reached
        TimedOut,              ///< a request or the connection ran out of time
        TlsRefused,            ///< the server's certificate was refused (untrusted, pin mismatch)
        ServerRefused,         ///< the server answered with a refusal or a reply that cannot be used
        LivenessRefused,       ///< the server's liveness check refused every attempt
        IdentificationRefused, ///< the server did not identify the person
        CameraUnavailable,     ///< no camera, or no permission to use one
        Cancelled,             ///< the run or a request was cancelled by the host
        AlreadyRunning,        ///< a run was started while another was still showing
        AddressRefused,        ///< cleartext away from this machine, or a link of another origin: nothing was sent
    };
    Q_ENUM(Code)

    /// An error the SDK raises itself; its code is Code::Unknown.
    Error(CustomError error);
    /// An error of the HTTP facility; its code and httpStatus() follow from the error's kind.
    Error(HttpError error);
    /// An error the SDK raises itself, with its code.
    Error(CustomError error, Code code, int httpStatus = 0);
    /// An error the SDK raises itself, with its code and the error underneath.
    Error(CustomError error, Code code, const Error &cause);
    /// Copies share the same value.
    Error(const Error &other);
    /// Copies share the same value.
    Error &operator=(const Error &other);
    ~Error();

    /// Whether the error is one the SDK raised itself.
    bool isCustom() const;
    /// Whether the error is one of the HTTP facility.
    bool isHttp() const;
    /// The SDK's own error, or nullptr.
    const CustomError *custom() const;
    /// The HTTP facility's error, or nullptr.
    const HttpError *http() const;

    /// What a screen shows: a CustomError's errorDescription, the HTTP error's own description.
    QString localizedDescription() const;

    /// Why the run failed, for a program to read.
    Code code() const;
    /// The name of code(), as codeName() gives it ("NoNetwork").
    QString codeName() const;
    /// The status code of the server's reply behind this error; 0 when there was none.
    int httpStatus() const;
    /// The text the person was shown; the same as localizedDescription().
    QString message() const;
    /// The error underneath this one, or nullptr; it lives as long as this error does.
    const Error *cause() const;

    /// A copy of this error with another code.
    Error withCode(Code code) const;

private:
    class Private;
    std::shared_ptr<const Private> d;
};

/// The name of `code` as in the enumeration, for logs ("LivenessRefused").
KELVO_EXPORT QString codeName(Error::Code code);

} // namespace kelvo
