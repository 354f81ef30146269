// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace kelvo {

// `text` with every Persian digit (as the "fa" locale writes 0 to 9) and every Arabic-Indic
// digit (as the "ar" locale writes them) replaced by the ASCII digit; everything else unchanged.
// Used for values that are checked or sent.
QString toEnglishNumber(const QString &text);

// `text` with every ASCII digit replaced by the digit the "fa-IR" locale writes; everything else
// unchanged. Used for digits that are shown.
QString toPersianNumber(const QString &text);

} // namespace kelvo
