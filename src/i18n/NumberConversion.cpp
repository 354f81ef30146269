// SPDX-License-Identifier: Apache-2.0
#include "i18n/NumberConversion.h"

#include <QLocale>

#include <array>

namespace kelvo {

namespace {

using Digits = std::array<QString, 10>;

// How `locale` writes each of 0 to 9, from its own locale data.
Digits digitsOf(const char *locale)
{
    // Each digit comes from QLocale::toString(), so a locale that writes Latin digits yields "0"
    // to "9".
    const QLocale source{QString::fromLatin1(locale)};
    Digits digits;
    for (int n = 0; n < 10; ++n)
        digits[n] = source.toString(n);
    return digits;
}

} // namespace

QString toEnglishNumber(const QString &text)
{
    // Built once, on the first call, and shared by all later calls.
    static const Digits persian = digitsOf("fa");
    static const Digits arabic = digitsOf("ar");
    QString result = text;
    for (int n = 0; n < 10; ++n) {
        const QString ascii = QString::number(n);
        // An empty search string would make QString::replace insert the digit between every
        // character, so empty entries are skipped.
        if (!persian[n].isEmpty())
            result.replace(persian[n], ascii);
        if (!arabic[n].isEmpty())
            result.replace(arabic[n], ascii);
    }
    return result;
}

QString toPersianNumber(const QString &text)
{
    static const Digits persian = digitsOf("fa-IR");
    QString result = text;
    // As long as the locale's digits are not ASCII, no later pass rewrites a digit an earlier pass
    // put in.
    for (int n = 0; n < 10; ++n)
        result.replace(QString::number(n), persian[n]);
    return result;
}

} // namespace kelvo
