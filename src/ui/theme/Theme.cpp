#include "ui/theme/Theme.h"

#include "ui/theme/Color.h"

namespace kelvo {

QString rawValue(ThemeName name)
{
    return name == ThemeName::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

std::optional<ThemeName> themeName(const QString &rawValue)
{
    if (rawValue == QLatin1String("light"))
        return ThemeName::light;
    if (rawValue == QLatin1String("dark"))
        return ThemeName::dark;
    return std::nullopt;
}

std::unique_ptr<Theme> theme(ThemeName name)
{
    if (name == ThemeName::dark)
        return std::make_unique<DarkTheme>();
    return std::make_unique<LightTheme>();
}

QColor groupedBackgroundColor()
{
    return QColor(0x1C, 0x1C, 0x1E);
}

QColor LightTheme::tintColor() const { return colorFrom(QStringLiteral("#E0E0E0")); }
QColor LightTheme::backgroundColor() const { return colorFrom(QStringLiteral("#ffffff")); }
QColor LightTheme::secondaryBackgroundColor() const { return colorFrom(QStringLiteral("#2db5bd")); }
QColor LightTheme::negativeBackgroundColor() const { return colorFrom(QStringLiteral("#FFFFFF")); }
QColor LightTheme::titleTextColor() const { return colorFrom(QStringLiteral("#939393")); }
QColor LightTheme::subtitleTextColor() const { return colorFrom(QStringLiteral("#213d67")); }
QColor LightTheme::textColor() const { return colorFrom(QStringLiteral("#6a7a9c")); }
QColor LightTheme::buttonTextColor() const { return colorFrom(QStringLiteral("#ffffff")); }
QColor LightTheme::alertButtonTextColor() const { return colorFrom(QStringLiteral("#409aef")); }
QColor LightTheme::alertButtonBgColor() const { return Qt::transparent; }

QColor DarkTheme::tintColor() const { return colorFrom(QStringLiteral("#DD7243")); }
QColor DarkTheme::backgroundColor() const { return colorFrom(QStringLiteral("#000000")); }
QColor DarkTheme::secondaryBackgroundColor() const { return groupedBackgroundColor(); }
QColor DarkTheme::negativeBackgroundColor() const { return colorFrom(QStringLiteral("#000000")); }
QColor DarkTheme::titleTextColor() const { return colorFrom(QStringLiteral("#FFFFFF")); }
QColor DarkTheme::subtitleTextColor() const { return colorFrom(QStringLiteral("#FFFFFF")); }
QColor DarkTheme::textColor() const { return colorFrom(QStringLiteral("#FFFFFF")); }
QColor DarkTheme::buttonTextColor() const { return colorFrom(QStringLiteral("#FFFFFF")); }
QColor DarkTheme::alertButtonTextColor() const { return Qt::transparent; }
QColor DarkTheme::alertButtonBgColor() const { return colorFrom(QStringLiteral("#409aef")); }

} // namespace kelvo
