// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/theme/BrandedTheme.h"
#include "ui/theme/Font.h"
#include "ui/theme/Theme.h"

#include <QString>

#include <memory>

namespace kelvo {

class ThemeRepository {
public:
    virtual ~ThemeRepository() = default;
    virtual std::unique_ptr<Theme> load() const = 0;
    virtual void save(const Theme &theme) = 0;
};

class FontRepository {
public:
    virtual ~FontRepository() = default;
    virtual std::unique_ptr<Font> load() const = 0;
    virtual void save(const Font &font) = 0;
};

// The selected theme in the persistent settings, under "selectedThemeKey"; nothing stored, or
// a text that names no theme, reads as the light theme.
class DefaultThemeRepository final : public ThemeRepository {
public:
    const QString selectedThemeKey = QStringLiteral("selectedThemeKey");
    std::unique_ptr<Theme> load() const override;
    void save(const Theme &theme) override;
};

// The selected font family in the persistent settings, under "selectedFontKey"; otherwise Yekan.
class DefaultFontRepository final : public FontRepository {
public:
    const QString selectedFontKey = QStringLiteral("selectedFontKey");
    std::unique_ptr<Font> load() const override;
    void save(const Font &font) override;
};

// The process-wide theme and font selection. Main thread only.
//
// The host's look (Options, or the settings file) for the runs it starts:
//   "KelvoTheme"        light (unset: light), dark, or system (dark when the application's
//                       palette has a dark window colour)
//   "KelvoAccentColor", "KelvoButtonColor", "KelvoTextColor"
//                       brand colours (a colour name or "#rrggbb"); each is used only where it
//                       reads well enough (BrandedTheme), else the console says so
//   "KelvoFontFamily"   a font family installed on the system or added by the host; one that is
//                       not is named on the console, and Yekan stays
class ThemeManager {
public:
    static constexpr const char *themeKey = "KelvoTheme";
    static constexpr const char *accentColorKey = "KelvoAccentColor";
    static constexpr const char *buttonColorKey = "KelvoButtonColor";
    static constexpr const char *textColorKey = "KelvoTextColor";
    static constexpr const char *fontFamilyKey = "KelvoFontFamily";

    static ThemeManager &sharedInstance();

    std::unique_ptr<ThemeRepository> themeRepository = std::make_unique<DefaultThemeRepository>();
    std::unique_ptr<FontRepository> fontRepository = std::make_unique<DefaultFontRepository>();

    // Read from the repositories on every access, with the host's brand and font family of the
    // last applyRunLook().
    std::unique_ptr<Theme> current() const;
    std::unique_ptr<Font> currenFont() const;

    // At the start of a run: applies the theme, the brand colours and the font family the host
    // set (the keys above), and Yekan's registration; the console names what cannot be used.
    void applyRunLook();
    // The theme "KelvoTheme" names now.
    static ThemeName runTheme();
    // The brand colours and the font family in use (after applyRunLook()).
    const Brand &brand() const { return m_brand; }
    QString fontFamily() const { return m_fontFamily; }

    // Stores the theme, then sets the appearance defaults of the views created afterwards.
    void apply(const Theme &theme);
    // Stores the font family; nothing else.
    void apply(const Font &font);

    ThemeManager(const ThemeManager &) = delete;
    ThemeManager &operator=(const ThemeManager &) = delete;

private:
    ThemeManager() = default;

    Brand m_brand;
    QString m_fontFamily;
};

} // namespace kelvo
