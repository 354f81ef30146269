// SPDX-License-Identifier: Apache-2.0
#include "i18n/NumberConversion.h"

#include <gtest/gtest.h>

using namespace kelvo;

// One case: the string passed to the conversion and the exact string it must return.
struct Conversion {
    QString input;
    QString expected;
};

TEST(NumberConversionTest, ToEnglishNumberReplacesPersianAndArabicIndicDigits)
{
    // Covers Persian digits, Arabic-Indic digits, a mix of both with ASCII, digits inside other
    // text, input already in ASCII, input with no digits, and a null QString.
    const Conversion cases[] = {
        {QStringLiteral("۰۱۲۳۴۵۶۷۸۹"), QStringLiteral("0123456789")},
        {QStringLiteral("٠١٢٣٤٥٦٧٨٩"), QStringLiteral("0123456789")},
        {QStringLiteral("۰۰۱٢٣4567۸٩"), QStringLiteral("00123456789")},
        {QStringLiteral("کد: ۱۲۳-abc ٤"), QStringLiteral("کد: 123-abc 4")},
        {QStringLiteral("0123456789"), QStringLiteral("0123456789")},
        {QStringLiteral("no digits"), QStringLiteral("no digits")},
        {QString(), QString()},
    };
    // The input is streamed after the check so a failure names the case that broke.
    for (const Conversion &conversion : cases)
        EXPECT_EQ(toEnglishNumber(conversion.input), conversion.expected) << conversion.input.toStdString();
}

TEST(NumberConversionTest, ToPersianNumberWritesPersianDigits)
{
    // The third case holds that Arabic-Indic and Persian digits pass through unchanged, since only
    // ASCII digits are rewritten.
    const Conversion cases[] = {
        {QStringLiteral("0123456789"), QStringLiteral("۰۱۲۳۴۵۶۷۸۹")},
        {QStringLiteral("Tel 0912-345"), QStringLiteral("Tel ۰۹۱۲-۳۴۵")},
        {QStringLiteral("٣ و ۳"), QStringLiteral("٣ و ۳")},
        {QString(), QString()},
    };
    for (const Conversion &conversion : cases)
        EXPECT_EQ(toPersianNumber(conversion.input), conversion.expected) << conversion.input.toStdString();
    // Round trip: Persian output converted back gives the original ASCII text, non-digit letters
    // included.
    EXPECT_EQ(toEnglishNumber(toPersianNumber(QStringLiteral("a1b22c333"))), QStringLiteral("a1b22c333"));
}
