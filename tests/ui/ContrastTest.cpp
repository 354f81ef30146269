// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/LayoutConstant.h"
#include "ui/theme/Color.h"
#include "ui/theme/Theme.h"

#include <QColor>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace kelvo::test {
namespace {

// Relative luminance and contrast ratio as WCAG 2.1 defines them (sRGB).
double luminance(const QColor &colour)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a colour looks like over an opaque background (a translucent fill blends with it).
QColor over(const QColor &top, const QColor &below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

// The alert buttons' title: a theme whose alert text is clear uses its button text colour.
QColor alertTitle(const Theme &t)
{
    return t.alertButtonTextColor().alpha() == 0 ? t.buttonTextColor() : t.alertButtonTextColor();
}

// Every pair of foreground and background colours the screens draw, with its threshold:
// 4.5 for text, 3 for large text (14 pt bold or 18 pt and up: the screens' titles, the close
// button, the out-of-service title), and 3 for control borders and the focus ring.
struct Pair {
    const char *what;
    std::function<QColor(const Theme &)> foreground;
    std::function<QColor(const Theme &)> background;
    double threshold;
};

const Pair pairs[] = {
    {"title label (bold, 17-20 pt) on screen", &Theme::titleTextColor, &Theme::backgroundColor, 3.0},
    {"close button title (bold 15 pt) on screen", &Theme::titleTextColor, &Theme::backgroundColor, 3.0},
    {"subtitle label on screen", &Theme::subtitleTextColor, &Theme::backgroundColor, 4.5},
    {"text label on screen / alert card", &Theme::textColor, &Theme::backgroundColor, 4.5},
    {"button title on button fill", &Theme::buttonTextColor, &Theme::secondaryBackgroundColor, 4.5},
    {"alert button title on its fill (over the card)", alertTitle,
     [](const Theme &t) { return over(t.alertButtonBgColor(), t.backgroundColor()); }, 4.5},
    {"out-of-service title (bold 14 pt) on its card", [](const Theme &) { return colorFrom(LayoutConstant::errorTextColor); },
     &Theme::backgroundColor, 3.0},
    {"out-of-service card border on the card", [](const Theme &) { return colorFrom(LayoutConstant::errorTextColor); },
     &Theme::backgroundColor, 3.0},
    {"registration card border on the card", [](const Theme &) { return QColor(Qt::darkGray); }, &Theme::backgroundColor,
     3.0},
};

TEST(Contrast, EveryTextAndBackgroundPairOfBothThemesMeetsWcagAA)
{
    std::printf("| pair | theme | foreground | background | ratio | needed |\n|---|---|---|---|---|---|\n");
    for (const ThemeName name : {ThemeName::light, ThemeName::dark}) {
        const auto t = theme(name);
        for (const Pair &pair : pairs) {
            const QColor fg = pair.foreground(*t);
            const QColor bg = pair.background(*t);
            const double ratio = contrast(fg, bg);
            std::printf("| %s | %s | %s | %s | %.2f | %.1f |\n", pair.what, qPrintable(rawValue(name)),
                        qPrintable(fg.name()), qPrintable(bg.name()), ratio, pair.threshold);
            EXPECT_GE(ratio, pair.threshold) << pair.what << " in the " << rawValue(name).toStdString() << " theme";
        }
    }
}

// The focus ring is a dark ring inside a light one: against every background a focused control
// can sit on, one of the two stands out by 3:1 or more.
TEST(Contrast, TheFocusRingStandsOutOnEveryBackground)
{
    const QColor dark(0x1a, 0x1a, 0x1a);
    const QColor light(Qt::white);
    for (const ThemeName name : {ThemeName::light, ThemeName::dark}) {
        const auto t = theme(name);
        for (const QColor &bg : {t->backgroundColor(), t->secondaryBackgroundColor(),
                                 over(t->alertButtonBgColor(), t->backgroundColor()), QColor(Qt::black)}) {
            const double best = std::max(contrast(dark, bg), contrast(light, bg));
            EXPECT_GE(best, 3.0) << bg.name().toStdString() << " in the " << rawValue(name).toStdString() << " theme";
        }
    }
}

TEST(Contrast, TheRatioIsWcags)
{
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01); // the known 4.5:1 grey
}

} // namespace
} // namespace kelvo::test
