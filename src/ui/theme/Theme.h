// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/presentation/Appearance.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

// Stored and read back through rawValue() and themeName() as "light" and "dark".
enum class ThemeName { light, dark };
QString rawValue(ThemeName name);
std::optional<ThemeName> themeName(const QString &rawValue);

enum class KeyboardAppearance { defaultAppearance = 0, dark = 1, light = 2 };

// A colour theme. Every member is computed on each read.
class Theme {
public:
    // Virtual so that a theme held as unique_ptr<Theme>, as theme() returns it, destroys its
    // concrete type.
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

// A theme given by a table of colour texts (colorFrom(); "clear" is fully transparent).
// Every member is read from the table, and converted, on each access.
struct ThemeTable {
    // The tables are filled positionally, so the fields must stay in this order; inserting or
    // moving one shifts every colour after it.
    ThemeName name;
    BarStyle barStyle;
    KeyboardAppearance keyboardAppearance;
    // Colour fields are texts for colorFrom() or "clear"; a text that is not six hexadecimal
    // digits reads as gray.
    const char *tintColor;
    const char *backgroundColor;
    const char *secondaryBackgroundColor;
    const char *negativeBackgroundColor;
    const char *titleTextColor;
    const char *subtitleTextColor;
    const char *textColor;
    const char *buttonTextColor;
    const char *alertButtonTextColor;
    const char *alertButtonBgColor;
};

class TableTheme : public Theme {
public:
    ThemeName name() const override { return m_table.name; }
    // Each colour is converted from its text on every call, so every read costs a parse.
    QColor tintColor() const override { return colour(m_table.tintColor); }
    BarStyle barStyle() const override { return m_table.barStyle; }
    KeyboardAppearance keyboardAppearance() const override { return m_table.keyboardAppearance; }
    QColor backgroundColor() const override { return colour(m_table.backgroundColor); }
    QColor secondaryBackgroundColor() const override { return colour(m_table.secondaryBackgroundColor); }
    QColor negativeBackgroundColor() const override { return colour(m_table.negativeBackgroundColor); }
    QColor titleTextColor() const override { return colour(m_table.titleTextColor); }
    QColor subtitleTextColor() const override { return colour(m_table.subtitleTextColor); }
    QColor textColor() const override { return colour(m_table.textColor); }
    QColor buttonTextColor() const override { return colour(m_table.buttonTextColor); }
    QColor alertButtonTextColor() const override { return colour(m_table.alertButtonTextColor); }
    QColor alertButtonBgColor() const override { return colour(m_table.alertButtonBgColor); }

protected:
    // Protected: only subclasses pick a table, which they pass from static storage.
    explicit TableTheme(const ThemeTable &table) : m_table(table) {}

private:
    static QColor colour(const char *text);
    // Holds a reference, not a copy: the table must outlive the theme, which the namespace-scope
    // tables of LightTheme and DarkTheme do.
    const ThemeTable &m_table;
};

// Built on the light table: default bar style, light keyboard.
class LightTheme final : public TableTheme {
public:
    LightTheme();
};

// Built on the dark table: black bar style, dark keyboard, and groupedBackgroundColor as its
// secondary background.
class DarkTheme final : public TableTheme {
public:
    DarkTheme();
};

// A new theme of that name.
std::unique_ptr<Theme> theme(ThemeName name);

// The grouped-table background of a dark interface (the dark theme's secondary background).
inline constexpr const char *groupedBackgroundColor = "#1C1C1E";

} // namespace kelvo
