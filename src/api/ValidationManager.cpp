// SPDX-License-Identifier: Apache-2.0
#include "api/ValidationManager.h"

#include "i18n/LocalizeStrings.h"

#include <QTextBoundaryFinder>

#include <vector>

namespace kelvo {

namespace {

// The user-perceived characters of `text`.
std::vector<QStringView> graphemes(const QString &text)
{
    std::vector<QStringView> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        result.push_back(QStringView(text).mid(start, end - start));
        start = end;
    }
    return result;
}

// The value of a character that is exactly one ASCII digit, else -1.
int digitValue(QStringView character)
{
    if (character.size() != 1)
        return -1;
    const char16_t c = character.front().unicode();
    return c >= u'0' && c <= u'9' ? c - u'0' : -1;
}

} // namespace

std::optional<CustomError> ValidationManager::nationalCodeIsValid(const QString &code)
{
    // Made first, so the reason is in the language of the moment of the check.
    CustomError error(LocalizeStrings::Register::invalidNationalCode());

    const std::vector<QStringView> characters = graphemes(code);
    if (characters.size() != 10)
        return error;

    std::vector<int> digits;
    for (QStringView character : characters) {
        const int digit = digitValue(character);
        // A national code is digits only: a letter anywhere makes it invalid.
        if (digit < 0)
            return error;
        digits.push_back(digit);
    }

    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digits[i] * (10 - i);
    const int remainder = sum % 11;
    const int expected = remainder < 2 ? remainder : 11 - remainder;
    if (digits[9] != expected)
        return error;
    return std::nullopt;
}

std::optional<CustomError> ValidationManager::serialCodeIsValid(const QString &code)
{
    CustomError error(LocalizeStrings::Register::invalidSerialCode());
    if (code.isEmpty())
        return error;
    return std::nullopt;
}

} // namespace kelvo
