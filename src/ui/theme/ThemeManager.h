// SPDX-License-Identifier: Apache-2.0
#pragma once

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
class ThemeManager {
public:
    static ThemeManager &sharedInstance();

    std::unique_ptr<ThemeRepository> themeRepository = std::make_unique<DefaultThemeRepository>();
    std::unique_ptr<FontRepository> fontRepository = std::make_unique<DefaultFontRepository>();

    // Read from the repositories on every access.
    std::unique_ptr<Theme> current() const;
    std::unique_ptr<Font> currenFont() const;

    // Stores the theme, then sets the appearance defaults of the views created afterwards.
    void apply(const Theme &theme);
    // Stores the font family; nothing else.
    void apply(const Font &font);

    ThemeManager(const ThemeManager &) = delete;
    ThemeManager &operator=(const ThemeManager &) = delete;

private:
    ThemeManager() = default;
};

} // namespace kelvo
