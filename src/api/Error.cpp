// SPDX-License-Identifier: Apache-2.0
#include "api/Error.h"

#include "i18n/Localized.h"

namespace kelvo {

CustomError::CustomError(QString reason) : reason(std::move(reason)) {}

QString CustomError::description() const
{
    return reason;
}

std::optional<QString> CustomError::errorDescription() const
{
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
        return QStringLiteral("Response status code was unacceptable: %1.").arg(statusCode);
    case Kind::Cancelled:
        return QStringLiteral("The request was cancelled.");
    case Kind::Offline:
        return QStringLiteral("The Internet connection appears to be offline.");
    case Kind::Transport:
        break;
    }
    return detail.isEmpty() ? QStringLiteral("The connection to the server failed.")
                            : QStringLiteral("The connection to the server failed: %1").arg(detail);
}

QString Error::localizedDescription() const
{
    if (const CustomError *error = custom())
        return error->errorDescription().value_or(error->reason);
    return http()->localizedDescription();
}

} // namespace kelvo
