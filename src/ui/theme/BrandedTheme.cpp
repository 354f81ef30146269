// SPDX-License-Identifier: Apache-2.0
#include "ui/theme/BrandedTheme.h"

#include "ui/theme/Color.h"

namespace kelvo {

namespace {

// A theme whose alert buttons have a clear fill draws the accent as their title, on the screen's
// background; otherwise the accent is their fill, under the button text.
bool accentIsText(const Theme &base)
{
    return base.alertButtonBgColor().alpha() == 0;
}

// One colour of a brand, and what it is drawn with in a theme.
struct Use {
    const char *what;
    QColor colour;
    QColor against;
};

QList<Use> uses(const Theme &base, const Brand &brand)
{
    return {
        {"accent", brand.accent, accentIsText(base) ? base.backgroundColor() : base.buttonTextColor()},
        {"button", brand.button, base.buttonTextColor()},
        {"text", brand.text, base.backgroundColor()},
    };
}

bool readsWell(const Use &use)
{
    return contrastRatio(use.colour, use.against) >= textContrast;
}

} // namespace

BrandedTheme::BrandedTheme(std::unique_ptr<Theme> base, const Brand &brand)
    : m_base(std::move(base)), m_brand(usable(*m_base, brand))
{
}

Brand BrandedTheme::usable(const Theme &base, const Brand &brand)
{
    const QList<Use> all = uses(base, brand);
    const auto keep = [](const Use &use) { return use.colour.isValid() && readsWell(use) ? use.colour : QColor(); };
    return Brand{keep(all[0]), keep(all[1]), keep(all[2])};
}

QStringList BrandedTheme::refusals(const Theme &base, const Brand &brand)
{
    QStringList lines;
    for (const Use &use : uses(base, brand)) {
        if (!use.colour.isValid() || readsWell(use))
            continue;
        lines.append(QStringLiteral("Theme: the host's %1 colour %2 reads %3:1 with %4 in the %5 theme, under %6:1 - "
                                    "the SDK keeps its own")
                         .arg(QLatin1String(use.what), use.colour.name())
                         .arg(contrastRatio(use.colour, use.against), 0, 'f', 2)
                         .arg(use.against.name(), rawValue(base.name()))
                         .arg(textContrast, 0, 'f', 1));
    }
    return lines;
}

QColor BrandedTheme::alertButtonTextColor() const
{
    return m_brand.accent.isValid() && accentIsText(*m_base) ? m_brand.accent : m_base->alertButtonTextColor();
}

QColor BrandedTheme::alertButtonBgColor() const
{
    return m_brand.accent.isValid() && !accentIsText(*m_base) ? m_brand.accent : m_base->alertButtonBgColor();
}

} // namespace kelvo
