// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace kelvo {

/// The identity data the host hands over when it starts a verification.
struct UserInfo {
    QString nationalCode; ///< as the host has it; Persian or Arabic-Indic digits are normalised later
    QString serialCode;   ///< the serial number of the national identity card
};

} // namespace kelvo
