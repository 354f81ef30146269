// SPDX-License-Identifier: Apache-2.0
#include "ConsoleCapture.h"
#include "TestSupport.h"

#include "core/Settings.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/presentation/Appearance.h"
#include "ui/theme/BrandedTheme.h"
#include "ui/theme/Color.h"
#include "ui/theme/Theme.h"
#include "ui/theme/ThemeManager.h"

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
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                            float(top.greenF() * a + below.greenF() * (1 - a)),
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
    {"out-of-service title (bold 14 pt) on its card",
     [](const Theme &) { return colorFrom(LayoutConstant::errorTextColor); }, &Theme::backgroundColor, 3.0},
    {"out-of-service card border on the card", [](const Theme &) { return colorFrom(LayoutConstant::errorTextColor); },
     &Theme::backgroundColor, 3.0},
    {"registration card border on the card", [](const Theme &) { return QColor(Qt::darkGray); },
     &Theme::backgroundColor, 3.0},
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

// A host's brand colour takes the theme's place only where it reads at 4.5:1 with what it is
// drawn with: the accent as the alert buttons' title on the screen (light) or as their fill under
// white titles (dark), the button colour under the button titles, the text colour on the screen.
TEST(Contrast, ABrandColourUnderTheLimitIsRefusedAndTheThemeKeepsItsOwn)
{
    const QColor navy(0x0b, 0x3d, 0x91);   // 10.7:1 on white
    const QColor gold(0xff, 0xd7, 0x00);   // 1.4:1 on white, 14.9:1 on black
    const QColor sky(0x9f, 0xc5, 0xe8);    // 1.8:1 under white
    const QColor silver(0xcc, 0xcc, 0xcc); // 1.6:1 on white, 13.1:1 on black
    const QColor ink(0x33, 0x33, 0x33);    // 12.6:1 on white, 1.7:1 on black
    struct Case {
        ThemeName theme;
        Brand brand;
        Brand used; // invalid: the theme's own
    };
    const Case cases[] = {
        {ThemeName::light, {navy, navy, ink}, {navy, navy, ink}},
        {ThemeName::light, {gold, sky, silver}, {}},
        {ThemeName::light, {navy, sky, silver}, {navy, {}, {}}},
        {ThemeName::dark, {navy, navy, silver}, {navy, navy, silver}},
        {ThemeName::dark, {gold, gold, ink}, {}},
        {ThemeName::light, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.theme).toStdString() + " " + c.brand.accent.name().toStdString() + " "
                     + c.brand.button.name().toStdString() + " " + c.brand.text.name().toStdString());
        const auto own = theme(c.theme);
        const BrandedTheme branded(theme(c.theme), c.brand);
        const bool accentIsTitle = own->alertButtonBgColor().alpha() == 0;
        const QColor accent = c.used.accent.isValid() ? c.used.accent : QColor();
        EXPECT_EQ(branded.tintColor(), accent.isValid() ? accent : own->tintColor());
        EXPECT_EQ(branded.alertButtonTextColor(),
                  accent.isValid() && accentIsTitle ? accent : own->alertButtonTextColor());
        EXPECT_EQ(branded.alertButtonBgColor(),
                  accent.isValid() && !accentIsTitle ? accent : own->alertButtonBgColor());
        EXPECT_EQ(branded.secondaryBackgroundColor(),
                  c.used.button.isValid() ? c.used.button : own->secondaryBackgroundColor());
        EXPECT_EQ(branded.textColor(), c.used.text.isValid() ? c.used.text : own->textColor());
        // Whatever the host brings, every pair the screens draw still reads.
        for (const Pair &pair : pairs)
            EXPECT_GE(contrast(pair.foreground(branded), pair.background(branded)), pair.threshold) << pair.what;
        // One console line for each colour refused, naming it.
        const QStringList refusals = BrandedTheme::refusals(*own, c.brand);
        const int refused = int(c.brand.accent.isValid() && !c.used.accent.isValid())
                            + int(c.brand.button.isValid() && !c.used.button.isValid())
                            + int(c.brand.text.isValid() && !c.used.text.isValid());
        EXPECT_EQ(refusals.size(), refused) << refusals.join(QLatin1Char('\n')).toStdString();
    }
}

// From the host's settings to the screens: a run's look keeps a refused colour out of the
// appearance defaults and says so on the console, by name and ratio.
TEST(Contrast, TheRunsLookNamesARefusedBrandColourOnTheConsole)
{
    SettingsSandbox settings;
    ConsoleCapture console;
    ThemeManager &manager = ThemeManager::sharedInstance();
    Settings::setHostValues({{QString::fromLatin1(ThemeManager::accentColorKey), QStringLiteral("#0b3d91")},
                             {QString::fromLatin1(ThemeManager::buttonColorKey), QStringLiteral("#9fc5e8")},
                             {QString::fromLatin1(ThemeManager::textColorKey), QStringLiteral("no colour")}});
    manager.applyRunLook();
    const LightTheme light;
    EXPECT_EQ(manager.current()->alertButtonTextColor(), QColor(0x0b, 0x3d, 0x91));
    EXPECT_EQ(manager.current()->secondaryBackgroundColor(), light.secondaryBackgroundColor());
    EXPECT_EQ(manager.current()->textColor(), light.textColor());
    EXPECT_EQ(Appearance::shared().customButton.backgroundColor, light.secondaryBackgroundColor());
    EXPECT_TRUE(console.contains(QStringLiteral(
        "Theme: the host's button colour #9fc5e8 reads 1.81:1 with #ffffff in the light theme, under 4.5:1")))
        << console.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(console.contains(QStringLiteral("Theme: KelvoTextColor is no colour")));
    EXPECT_FALSE(console.contains(QStringLiteral("accent")));

    // The next run without a brand has the theme's own colours again.
    Settings::setHostValues({});
    manager.applyRunLook();
    EXPECT_EQ(manager.current()->alertButtonTextColor(), light.alertButtonTextColor());
}

TEST(Contrast, TheRatioIsWcags)
{
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01); // the known 4.5:1 grey
}

} // namespace
} // namespace kelvo::test
