// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>

#include <optional>

class QWidget;

namespace kelvo {

enum class BarStyle { defaultStyle = 0, black = 1 };

// Appearance defaults: what the SDK's views of each kind take when they are created (views
// that exist already keep their look). Set by the theme manager; an unset value leaves the
// view's own default. The bar and switch entries are kept for hosts that draw such controls
// around the SDK's screens.
struct Appearance {
    struct NavigationBar {
        std::optional<BarStyle> barStyle;
        std::optional<QColor> tintColor;
        std::optional<QColor> barTintColor;
        std::optional<QColor> titleTextColor;
    };
    struct TabBar {
        std::optional<BarStyle> barStyle;
    };
    struct Switch {
        std::optional<QColor> onTintColor;
        std::optional<QColor> thumbTintColor;
    };
    struct Label {
        std::optional<QColor> textColor;
    };
    struct CustomButton {
        std::optional<QColor> backgroundColor;
        std::optional<QColor> titleColor;
    };

    NavigationBar navigationBar;
    TabBar tabBar;
    Switch switchControl;
    Label titleLabel;
    Label textLabel;
    Label subtitleLabel;
    CustomButton customButton;
    // The layout direction of every SDK screen created afterwards (the views' semantic content).
    std::optional<Qt::LayoutDirection> semanticContentAttribute;

    static Appearance &shared();
};

// Gives `label`-like widgets a text colour (the palette's window text).
void setTextColor(QWidget *widget, const QColor &color);

} // namespace kelvo
