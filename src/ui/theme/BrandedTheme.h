// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/theme/Theme.h"

#include <QColor>
#include <QStringList>

#include <memory>

namespace kelvo {

// The colours a host brings to the SDK's look; an invalid colour leaves the theme's own.
struct Brand {
    QColor accent; // the tint and the alert buttons (their title on a clear fill, else their fill)
    QColor button; // the buttons' fill, under the theme's button text
    QColor text;   // the body text, on the theme's background

    bool isEmpty() const { return !accent.isValid() && !button.isValid() && !text.isValid(); }
};

// A theme with the host's brand colours in place of its own, each only where it reads at
// textContrast or more against the colour it is drawn with in that theme.
class BrandedTheme final : public Theme {
public:
    BrandedTheme(std::unique_ptr<Theme> base, const Brand &brand);

    // The colours of `brand` that read well enough on `base`; the others are invalid.
    static Brand usable(const Theme &base, const Brand &brand);
    // A console line for each colour of `brand` that does not read well enough on `base`.
    static QStringList refusals(const Theme &base, const Brand &brand);

    ThemeName name() const override { return m_base->name(); }
    QColor tintColor() const override { return m_brand.accent.isValid() ? m_brand.accent : m_base->tintColor(); }
    BarStyle barStyle() const override { return m_base->barStyle(); }
    KeyboardAppearance keyboardAppearance() const override { return m_base->keyboardAppearance(); }
    QColor backgroundColor() const override { return m_base->backgroundColor(); }
    QColor secondaryBackgroundColor() const override
    {
        return m_brand.button.isValid() ? m_brand.button : m_base->secondaryBackgroundColor();
    }
    QColor negativeBackgroundColor() const override { return m_base->negativeBackgroundColor(); }
    QColor titleTextColor() const override { return m_base->titleTextColor(); }
    QColor subtitleTextColor() const override { return m_base->subtitleTextColor(); }
    QColor textColor() const override { return m_brand.text.isValid() ? m_brand.text : m_base->textColor(); }
    QColor buttonTextColor() const override { return m_base->buttonTextColor(); }
    QColor alertButtonTextColor() const override;
    QColor alertButtonBgColor() const override;

private:
    std::unique_ptr<Theme> m_base;
    Brand m_brand;
};

} // namespace kelvo
