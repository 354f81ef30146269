// SPDX-License-Identifier: Apache-2.0
#include "TestSupport.h"

#include "api/ValidationManager.h"
#include "i18n/LanguageManager.h"
#include "i18n/LocalizeStrings.h"
#include "i18n/NumberConversion.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// why is streamed into the failure message, so a failing row says what it expected.
struct NationalCodeCase {
    QString code;
    bool valid;
    const char *why;
};

} // namespace

TEST(ValidationManagerTest, NationalCodeCheckDigit)
{
    // The why texts give the remainder each verdict rests on. The last three rows pair combining
    // accents with digits, so neither counting code units nor counting perceived characters lets
    // such a code through.
    const NationalCodeCase cases[] = {
        {QStringLiteral("0000000000"), true, "s = 0, r = 0: check digit 0"},
        {QStringLiteral("1111111111"), true, "s = 54, r = 10: check digit 1"},
        {QStringLiteral("0499370899"), true, "r = 2: check digit 11 - 2 = 9"},
        {QStringLiteral("0084575948"), true, "r = 3: check digit 8"},
        {QStringLiteral("0790201471"), true, "r = 1: check digit 1"},
        {QStringLiteral("0499370898"), false, "wrong check digit"},
        {QStringLiteral("0000000001"), false, "wrong check digit for s = 0"},
        {QStringLiteral("000000000"), false, "nine characters"},
        {QStringLiteral("00000000000"), false, "eleven characters"},
        {QString(), false, "empty"},
        {QStringLiteral("000000000a"), false, "a letter as the check digit"},
        {QStringLiteral("a000000000"), false, "a letter among the first nine"},
        {QStringLiteral("00000 0000"), false, "a space among the first nine"},
        {QStringLiteral("-000000000"), false, "a sign is no digit"},
        {QStringLiteral("۰۰۰۰۰۰۰۰۰۰"), false, "Persian digits are read only after normalisation"},
        {QStringLiteral("00000000\u00bd0"), false, "a vulgar fraction is no digit"},
        {QStringLiteral("000000000e\u0301"), false, "ten user-perceived characters, the last a letter with an accent"},
        {QStringLiteral("000000000\u0301"), false, "nine characters: the combining accent joins the last zero"},
        {QStringLiteral("1111111111\u0301"), false, "ten characters, one of them a digit with an accent"},
    };
    // The check returns an optional error, empty when the code is valid, so validity is the
    // negation of has_value().
    for (const NationalCodeCase &test : cases)
        EXPECT_EQ(!ValidationManager::nationalCodeIsValid(test.code).has_value(), test.valid) << test.why;
}

TEST(ValidationManagerTest, NormalisedPersianAndArabicIndicCodesAreJudgedLikeTheirAsciiForm)
{
    // Persian digits, Arabic-Indic digits and a mixture with ASCII all map to the same ASCII code.
    // The last pair is an invalid code, so the test covers agreement on a failing verdict as well.
    const std::pair<QString, QString> forms[] = {
        {QStringLiteral("۰۴۹۹۳۷۰۸۹۹"), QStringLiteral("0499370899")},
        {QStringLiteral("٠٤٩٩٣٧٠٨٩٩"), QStringLiteral("0499370899")},
        {QStringLiteral("۰٤۹9٣۷0۸٩۹"), QStringLiteral("0499370899")},
        {QStringLiteral("۰۴۹۹۳۷۰۸۹۸"), QStringLiteral("0499370898")},
    };
    for (const auto &[written, ascii] : forms) {
        EXPECT_EQ(toEnglishNumber(written), ascii);
        // Only whether an error comes back is compared: a normalised code must get the same
        // verdict as its ASCII form.
        EXPECT_EQ(ValidationManager::nationalCodeIsValid(toEnglishNumber(written)).has_value(),
                  ValidationManager::nationalCodeIsValid(ascii).has_value());
    }
}

TEST(ValidationManagerTest, SerialMustNotBeEmpty)
{
    EXPECT_TRUE(ValidationManager::serialCodeIsValid(QString()).has_value());
    // Any non-empty text passes, even a single space, so only emptiness is rejected.
    for (const char *serial : {" ", "1", "9K12345678", "anything at all"})
        EXPECT_FALSE(ValidationManager::serialCodeIsValid(QString::fromUtf8(serial)).has_value()) << serial;
}

TEST(ValidationManagerTest, ErrorsCarryTheInvalidValueMessages)
{
    test::SettingsSandbox sandbox;
    // With Persian as the current language, the descriptions below are looked up in that language.
    LanguageManager::shared().setCurrentLanguage(Languages::fa);
    const auto nationalCode = ValidationManager::nationalCodeIsValid(QStringLiteral("123"));
    const auto serial = ValidationManager::serialCodeIsValid(QString());
    ASSERT_TRUE(nationalCode.has_value());
    ASSERT_TRUE(serial.has_value());
    // The reason is the message key from LocalizeStrings, not its translated text.
    EXPECT_EQ(nationalCode->reason, LocalizeStrings::Register::invalidNationalCode());
    EXPECT_EQ(serial->reason, LocalizeStrings::Register::invalidSerialCode());
    // Shown to the user as the text, never as the bare key.
    EXPECT_NE(Error(*nationalCode).localizedDescription(), QStringLiteral("INVALID_NATIONAL_CODE"));
    EXPECT_NE(Error(*serial).localizedDescription(), QStringLiteral("INVALID_SERIAL_CODE"));
    // The two errors carry different reasons, so a caller can tell which field failed.
    EXPECT_NE(nationalCode->reason, serial->reason);
}
