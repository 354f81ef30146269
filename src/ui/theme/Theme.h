#pragma once

#include "ui/presentation/Appearance.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

enum class ThemeName { light, dark };
QString rawValue(ThemeName name);
std::optional<ThemeName> themeName(const QString &rawValue);

enum class KeyboardAppearance { defaultAppearance = 0, dark = 1, light = 2 };

// A colour theme. Every member is computed on each read.
class Theme {
public:
    virtual ~Theme() = default;
    virtual ThemeName name() const = 0;
    virtual QColor tintColor() const = 0;
    virtual BarStyle barStyle() const = 0;
    virtual KeyboardAppearance keyboardAppearance() const = 0;
    virtual QColor backgroundColor() const = 0;
    virtual QColor secondaryBackgroundColor() const = 0;
    virtual QColor negativeBackgroundColor() const = 0;
    virtual QColor titleTextColor() const = 0;
    virtual QColor subtitleTextColor() const = 0;
    virtual QColor textColor() const = 0;
    virtual QColor buttonTextColor() const = 0;
    virtual QColor alertButtonTextColor() const = 0;
    virtual QColor alertButtonBgColor() const = 0;
};

class LightTheme final : public Theme {
public:
    ThemeName name() const override { return ThemeName::light; }
    QColor tintColor() const override;
    BarStyle barStyle() const override { return BarStyle::defaultStyle; }
    KeyboardAppearance keyboardAppearance() const override { return KeyboardAppearance::light; }
    QColor backgroundColor() const override;
    QColor secondaryBackgroundColor() const override;
    QColor negativeBackgroundColor() const override;
    QColor titleTextColor() const override;
    QColor subtitleTextColor() const override;
    QColor textColor() const override;
    QColor buttonTextColor() const override;
    QColor alertButtonTextColor() const override;
    QColor alertButtonBgColor() const override;
};

class DarkTheme final : public Theme {
public:
    ThemeName name() const override { return ThemeName::dark; }
    QColor tintColor() const override;
    BarStyle barStyle() const override { return BarStyle::black; }
    KeyboardAppearance keyboardAppearance() const override { return KeyboardAppearance::dark; }
    QColor backgroundColor() const override;
    QColor secondaryBackgroundColor() const override;
    QColor negativeBackgroundColor() const override;
    QColor titleTextColor() const override;
    QColor subtitleTextColor() const override;
    QColor textColor() const override;
    QColor buttonTextColor() const override;
    QColor alertButtonTextColor() const override;
    QColor alertButtonBgColor() const override;
};

// A new theme of that name.
std::unique_ptr<Theme> theme(ThemeName name);

// The grouped-table background of a dark interface (the dark theme's secondary background).
QColor groupedBackgroundColor();

} // namespace kelvo
