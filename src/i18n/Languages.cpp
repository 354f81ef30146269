// SPDX-License-Identifier: Apache-2.0
#include "i18n/Languages.h"

#include <algorithm>

namespace kelvo {

namespace {

// Pairs a case with its raw code; rawValue() indexes the table by the case's underlying value.
struct Entry {
    Languages language;
    const char *raw;
};

// Must list every case exactly once in enum order, since the static_assert below rejects any other
// order at compile time; the size 45 must also match the arrays declared in Languages.h. Persian
// is stored as "fa-IR", not "fa".
constexpr std::array<Entry, 45> entries{{
    {Languages::ar, "ar"},          {Languages::en, "en"},      {Languages::nl, "nl"},
    {Languages::ja, "ja"},          {Languages::ko, "ko"},      {Languages::vi, "vi"},
    {Languages::ru, "ru"},          {Languages::sv, "sv"},      {Languages::fr, "fr"},
    {Languages::es, "es"},          {Languages::pt, "pt"},      {Languages::it, "it"},
    {Languages::de, "de"},          {Languages::da, "da"},      {Languages::fi, "fi"},
    {Languages::nb, "nb"},          {Languages::tr, "tr"},      {Languages::el, "el"},
    {Languages::id, "id"},          {Languages::ms, "ms"},      {Languages::th, "th"},
    {Languages::hi, "hi"},          {Languages::hu, "hu"},      {Languages::pl, "pl"},
    {Languages::cs, "cs"},          {Languages::sk, "sk"},      {Languages::uk, "uk"},
    {Languages::hr, "hr"},          {Languages::ca, "ca"},      {Languages::ro, "ro"},
    {Languages::he, "he"},          {Languages::ur, "ur"},      {Languages::ku, "ku"},
    {Languages::arc, "arc"},        {Languages::enGB, "en-GB"}, {Languages::enAU, "en-AU"},
    {Languages::enCA, "en-CA"},     {Languages::enIN, "en-IN"}, {Languages::frCA, "fr-CA"},
    {Languages::esMX, "es-MX"},     {Languages::ptBR, "pt-BR"}, {Languages::zhHans, "zh-Hans"},
    {Languages::zhHant, "zh-Hant"}, {Languages::zhHK, "zh-HK"}, {Languages::fa, "fa-IR"},
}};

// The table is in declaration order, so a case's value is its index.
static_assert([] {
    // Runs in a constexpr lambda, so a mismatch fails the build rather than a lookup.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (static_cast<std::size_t>(entries[i].language) != i)
            return false;
    }
    return true;
}());

} // namespace

const std::array<Languages, 45> &allLanguages()
{
    // Filled once, on the first call, by copying the language of each table entry in order.
    static const std::array<Languages, 45> languages = [] {
        std::array<Languages, 45> result{};
        std::transform(entries.begin(), entries.end(), result.begin(),
                       [](const Entry &entry) { return entry.language; });
        return result;
    }();
    return languages;
}

QString rawValue(Languages language)
{
    // at() throws std::out_of_range for a value outside 0 to 44, such as one cast from an
    // arbitrary integer.
    return QString::fromLatin1(entries.at(static_cast<std::size_t>(language)).raw);
}

Languages languageFromRawValue(const QString &raw)
{
    // A linear, case-sensitive exact match, so "fa" or "en-gb" matches nothing and gives Persian.
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&raw](const Entry &entry) { return raw == QLatin1String(entry.raw); });
    return found == entries.end() ? Languages::fa : found->language;
}

} // namespace kelvo
