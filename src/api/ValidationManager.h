// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/Error.h"

#include <QString>

#include <optional>

namespace kelvo {

// Local checks of the identity data before anything is sent. Callers normalise the digits
// first (toEnglishNumber): the checks read ASCII digits only. Each returns no error when the
// value is acceptable, else a CustomError whose reason is the message in the user's language.
class ValidationManager {
public:
    // Ten characters, all ASCII digits, whose last digit is the check digit of the first nine
    // (weights 10 down to 2, remainder mod 11: below 2 it is the check digit, else 11 minus it).
    static std::optional<CustomError> nationalCodeIsValid(const QString &code);

    // Any non-empty serial is acceptable.
    static std::optional<CustomError> serialCodeIsValid(const QString &code);
};

} // namespace kelvo
