// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <array>

namespace kelvo {

// The languages the SDK can be switched to. The raw value (rawValue()) is the code used for
// storage, for the name of the string-table directory ("<raw>.lproj") and for the locale.
enum class Languages {
    ar,
    en,
    nl,
    ja,
    ko,
    vi,
    ru,
    sv,
    fr,
    es,
    pt,
    it,
    de,
    da,
    fi,
    nb,
    tr,
    el,
    id,
    ms,
    th,
    hi,
    hu,
    pl,
    cs,
    sk,
    uk,
    hr,
    ca,
    ro,
    he,
    ur,
    ku,
    arc,
    enGB,
    enAU,
    enCA,
    enIN,
    frCA,
    esMX,
    ptBR,
    zhHans,
    zhHant,
    zhHK,
    fa,
};

// Every case, in declaration order.
const std::array<Languages, 45> &allLanguages();

// "en", "en-GB", "zh-Hans", "fa-IR", ...
QString rawValue(Languages language);

// The language whose raw value is exactly `raw`; any other text (including none) is Persian.
Languages languageFromRawValue(const QString &raw);

} // namespace kelvo
