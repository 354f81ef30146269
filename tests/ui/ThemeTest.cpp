// SPDX-License-Identifier: Apache-2.0
#include "ConsoleCapture.h"
#include "TestSupport.h"

#include "core/Settings.h"
#include "ui/presentation/Appearance.h"
#include "ui/theme/Assest.h"
#include "ui/theme/Color.h"
#include "ui/theme/Font.h"
#include "ui/theme/ThemeManager.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QLabel>
#include <QFontMetrics>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

TEST(ColorFrom, ReadsSixHexDigitsAndNothingElse)
{
    const QColor teal(0x2d, 0xb5, 0xbd);
    struct Case {
        const char *text;
        QColor expected;
    };
    // Whitespace is trimmed and every "#" removed. What is left must be exactly six characters, or
    // the result is gray. Inside that, the reading stops at the first character that is not hex.
    // For example, "2dxxbd" stops after "2d" and gives blue 0x2D. "0x2db5" reads as 0x2DB5, giving
    // green 0x2D and blue 0xB5.
    const Case cases[] = {
        {"#2db5bd", teal},
        {"2db5bd", teal},
        {"#2DB5BD", teal},
        {"  #2db5bd \n", teal},
        {"##2db5bd", teal},        // every "#" goes
        {"#2db5b", grayColor()},   // one digit short
        {"#2db5bd0", grayColor()}, // one too many
        {"", grayColor()},
        {"#2dxxbd", QColor(0, 0, 0x2d)},   // reading stops at "X": 0x2D so far
        {"zzzzzz", QColor(0, 0, 0)},       // nothing read
        {"0x2db5", QColor(0, 0x2d, 0xb5)}, // a scanner's "0x" prefix
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(colorFrom(QString::fromUtf8(test.text)), test.expected);
    }
}

// 20 draws, each fully opaque, must give at least two different colours.
TEST(ColorFrom, RandomColoursAreOpaqueAndVary)
{
    QSet<QRgb> seen;
    for (int i = 0; i < 20; ++i) {
        const QColor color = randomColor();
        EXPECT_EQ(color.alpha(), 255);
        seen.insert(color.rgb());
    }
    EXPECT_GT(seen.size(), 1);
}

class Themes : public ::testing::Test {
protected:
    SettingsSandbox settings;
    // A reference to the process-wide manager. The settings sandbox is the only state made fresh
    // per test.
    ThemeManager &manager = ThemeManager::sharedInstance();
};

TEST_F(Themes, NothingStoredReadsAsLightAndYekan)
{
    // With nothing stored, the defaults are the light theme and the Yekan font.
    EXPECT_EQ(manager.current()->name(), ThemeName::light);
    EXPECT_EQ(manager.currenFont()->name(), FontName::yekan);
}

TEST_F(Themes, AppliedThemeAndFontPersistUnderTheirKeys)
{
    manager.apply(DarkTheme());
    EXPECT_EQ(Settings::value(QStringLiteral("selectedThemeKey")).toString(), QStringLiteral("dark"));
    EXPECT_EQ(manager.current()->name(), ThemeName::dark);
    manager.apply(LightTheme());
    EXPECT_EQ(Settings::value(QStringLiteral("selectedThemeKey")).toString(), QStringLiteral("light"));
    EXPECT_EQ(manager.current()->name(), ThemeName::light);

    manager.apply(Yekan());
    EXPECT_EQ(Settings::value(QStringLiteral("selectedFontKey")).toString(), QStringLiteral("yekan"));

    // What another process finds in the same file.
    QSettings file(settings.path(), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("selectedFontKey")).toString(), QStringLiteral("yekan"));
}

TEST_F(Themes, UnknownStoredNamesReadAsTheDefaults)
{
    // "Dark" with a capital letter is unknown, so names match case-sensitively. An empty string
    // also falls back.
    for (const char *stored : {"sepia", "Dark", ""}) {
        SCOPED_TRACE(stored);
        Settings::setValue(QStringLiteral("selectedThemeKey"), QString::fromUtf8(stored));
        Settings::setValue(QStringLiteral("selectedFontKey"), QString::fromUtf8(stored));
        EXPECT_EQ(manager.current()->name(), ThemeName::light);
        EXPECT_EQ(manager.currenFont()->name(), FontName::yekan);
    }
}

TEST_F(Themes, ApplyingAThemeSetsTheAppearanceDefaults)
{
    DarkTheme dark;
    manager.apply(dark);
    const Appearance &appearance = Appearance::shared();
    EXPECT_EQ(appearance.navigationBar.barStyle, BarStyle::black);
    EXPECT_EQ(appearance.navigationBar.tintColor, dark.tintColor());
    EXPECT_EQ(appearance.navigationBar.barTintColor, dark.negativeBackgroundColor());
    EXPECT_EQ(appearance.navigationBar.titleTextColor, dark.titleTextColor());
    EXPECT_EQ(appearance.tabBar.barStyle, BarStyle::black);
    // The switch's on tint is the theme tint at about 0.3 alpha. Its rgb matches the tint with the
    // alpha ignored.
    EXPECT_NEAR(appearance.switchControl.onTintColor->alphaF(), 0.3, 0.01);
    EXPECT_EQ(appearance.switchControl.onTintColor->rgb(), dark.tintColor().rgb());
    EXPECT_EQ(appearance.switchControl.thumbTintColor, dark.tintColor());
    EXPECT_EQ(appearance.titleLabel.textColor, dark.titleTextColor());
    EXPECT_EQ(appearance.textLabel.textColor, dark.textColor());
    EXPECT_EQ(appearance.subtitleLabel.textColor, dark.subtitleTextColor());
    EXPECT_EQ(appearance.customButton.backgroundColor, dark.secondaryBackgroundColor());
    EXPECT_EQ(appearance.customButton.titleColor, dark.buttonTextColor());
    // Right-to-left is set by applying any theme, as the light case below shows.
    EXPECT_EQ(appearance.semanticContentAttribute, Qt::RightToLeft);
    manager.apply(LightTheme());
    EXPECT_EQ(appearance.semanticContentAttribute, Qt::RightToLeft); // whatever the theme
    EXPECT_EQ(appearance.titleLabel.textColor, colorFrom(QStringLiteral("#939393")));
}

// The theme and the font family a host sets for its runs ("KelvoTheme", "KelvoFontFamily").
class RunLook : public Themes {
protected:
    // Building a Yekan first gets the font files' registration lines out of the way, then the
    // console is cleared. Cases then see only the lines that applyRunLook writes.
    RunLook()
    {
        const Yekan registered; // its files' registration lines, once per process, go first
        console.clear();
    }

    // Resets the palette and host values and applies the run look again, so the tests after this
    // one get the SDK's own look.
    ~RunLook() override
    {
        QGuiApplication::setPalette(QPalette());
        Settings::setHostValues({});
        manager.applyRunLook(); // the SDK's own look for the tests after this one
    }

    void run(const QVariantMap &hostValues)
    {
        // Clears the console first, so each case sees only the lines from its own call.
        console.clear();
        Settings::setHostValues(hostValues);
        manager.applyRunLook();
    }

    ConsoleCapture console;
};

TEST_F(RunLook, TheHostsThemeIsAppliedAndSystemFollowsThePalette)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    const QString key = QString::fromLatin1(ThemeManager::themeKey);
    const struct {
        QVariant value; // invalid: unset
        bool darkPalette;
        ThemeName expected;
        const char *line; // on the console, or nothing
    } cases[] = {
        {QVariant(), true, ThemeName::light, nullptr},
        {QStringLiteral("dark"), false, ThemeName::dark, nullptr},
        {QStringLiteral("light"), true, ThemeName::light, nullptr},
        {QStringLiteral("system"), true, ThemeName::dark, nullptr},
        {QStringLiteral("system"), false, ThemeName::light, nullptr},
        {QStringLiteral("sepia"), false, ThemeName::light, "Theme: sepia is neither light, dark nor system"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + (c.darkPalette ? " on a dark palette" : ""));
        // With "system", the theme follows the application palette. In these cases a dark Window
        // colour means dark, and the default palette means light.
        QGuiApplication::setPalette(c.darkPalette ? dark : QPalette());
        // An invalid value becomes an empty map, so the key is absent, not stored as empty.
        run(c.value.isValid() ? QVariantMap{{key, c.value}} : QVariantMap());
        EXPECT_EQ(manager.current()->name(), c.expected);
        // The appearance follows whichever theme was chosen, including the fallback.
        EXPECT_EQ(Appearance::shared().titleLabel.textColor, theme(c.expected)->titleTextColor());
        if (c.line)
            EXPECT_TRUE(console.contains(QString::fromLatin1(c.line))) << console.lines().join(u'\n').toStdString();
        else
            EXPECT_TRUE(console.lines().isEmpty()) << console.lines().join(u'\n').toStdString();
    }
}

TEST_F(RunLook, AnInstalledFamilyReplacesYekanAndAMissingOneIsNamed)
{
    const QString key = QString::fromLatin1(ThemeManager::fontFamilyKey);
    const QString serif = QStringLiteral("DejaVu Serif");
    if (!QFontDatabase::hasFamily(serif))
        GTEST_SKIP() << "DejaVu Serif is not installed (fonts-dejavu-core)";
    const Yekan yekan;

    run({{key, serif}});
    const std::unique_ptr<Font> font = manager.currenFont();
    for (const QFont &face : {font->normal(), font->bold(), font->italic()}) {
        EXPECT_EQ(QFontInfo(face).family(), serif);
        // Every face is at 18 px when the host names an installed family.
        EXPECT_EQ(face.pixelSize(), 18);
        // Persian letters the family lacks come from the SDK's own.
        EXPECT_TRUE(face.families().contains(yekan.normal().family()));
    }
    EXPECT_GT(font->bold().weight(), font->normal().weight());
    EXPECT_TRUE(console.lines().isEmpty());

    // A family that is not installed falls back to Yekan and writes one line naming it.
    run({{key, QStringLiteral("No Such Family")}});
    EXPECT_EQ(manager.currenFont()->normal(), yekan.normal());
    EXPECT_TRUE(console.contains(QStringLiteral("Font: the family No Such Family is not installed")));

    // With no family at all, the result is also Yekan. No console line is checked for this case.
    run({});
    EXPECT_EQ(manager.currenFont()->normal(), yekan.normal());
}

// The font registration's four failures, each a single console line.
class FontRegistration : public ::testing::Test {
protected:
    ConsoleCapture console;
    QTemporaryDir dir;
};

TEST_F(FontRegistration, EachFailureIsReportedAndLeavesTheFontUnregistered)
{
    QFile empty(dir.filePath(QStringLiteral("empty.ttf")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile garbage(dir.filePath(QStringLiteral("garbage.ttf")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a font at all");
    garbage.close();
    // A directory named like a font file, for the "data could not be loaded" case.
    QDir(dir.path()).mkdir(QStringLiteral("folder.ttf"));

    struct Case {
        const char *file;
        const char *line;
    };
    // Four inputs: a missing file, a directory, an empty file and a file that is not a font. Each
    // gives its own single line.
    const Case cases[] = {
        {"missing.ttf", "UIFont+:  Failed to register font - path for resource not found."},
        {"folder.ttf", "UIFont+:  Failed to register font - font data could not be loaded."},
        {"empty.ttf", "UIFont+:  Failed to register font - data provider could not be loaded."},
        {"garbage.ttf", "UIFont+:  Failed to register font - font could not be loaded."},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.file);
        console.clear();
        EXPECT_FALSE(registerFont(QString::fromUtf8(test.file), dir.path()));
        EXPECT_EQ(console.lines(), QStringList{QString::fromUtf8(test.line)});
        // No family is recorded for a failed file.
        EXPECT_FALSE(registeredFamily(QString::fromUtf8(test.file), dir.path()));
        // Asking again fails the same way, silently.
        console.clear();
        // The second attempt still fails but writes nothing, so each failing file is reported only
        // the first time.
        EXPECT_FALSE(registerFont(QString::fromUtf8(test.file), dir.path()));
        EXPECT_TRUE(console.lines().isEmpty());
    }
}

TEST_F(FontRegistration, ARealFontRegistersOnceAndSilently)
{
    // A shipped font is copied from the resources into the temporary directory, so the file is
    // loaded from a plain path.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(":/kelvo/fonts/Vazirmatn-Regular.ttf"), dir.filePath(QStringLiteral("Face.ttf"))));
    EXPECT_TRUE(registerFont(QStringLiteral("Face.ttf"), dir.path()));
    EXPECT_TRUE(registerFont(QStringLiteral("Face.ttf"), dir.path()));
    EXPECT_TRUE(console.lines().isEmpty());
    // registeredFamily gives the family name read from the file, not the file name.
    EXPECT_EQ(registeredFamily(QStringLiteral("Face.ttf"), dir.path()), QStringLiteral("Vazirmatn"));
}

TEST_F(FontRegistration, WithoutTheYekanFilesEveryFaceFallsBackToTheSystemFontAt12)
{
    if (QFile::exists(QStringLiteral(":/kelvo/fonts/Yekan_Bakh_Regular.ttf")))
        GTEST_SKIP() << "this build ships the Yekan Bakh files";
    Yekan yekan;
    // One line per missing file, the first time this process asks for it; never again after.
    EXPECT_LE(console.lines().size(), 3);
    console.clear();
    Yekan again;
    EXPECT_TRUE(console.lines().isEmpty());
    for (const QFont &face : {yekan.normal(), yekan.bold(), yekan.italic()}) {
        // Without the Yekan files, every face is at 12 px.
        EXPECT_EQ(face.pixelSize(), 12);
        // The shipped Persian typeface, so that Persian text has glyphs.
        EXPECT_EQ(QFontInfo(face).family(), QStringLiteral("Vazirmatn"));
        EXPECT_TRUE(QFontMetrics(face).inFont(QChar(0x0628))); // Arabic letter beh
        EXPECT_TRUE(QFontMetrics(face).inFont(QChar(0x06F5))); // Persian digit five
    }
    EXPECT_GT(yekan.bold().weight(), yekan.normal().weight());
}

// "KelvoTextScale" multiplies every size withSize() gives, held to 1-2; fontSize() gives back the
// size before the scale, so that a control set up again keeps its size.
TEST(TextScale, ScalesFontSizesWithinOneToTwo)
{
    SettingsSandbox settings;
    const struct {
        QVariant stored;
        // The cases trace a 15 px font. A scale of 1.5 gives 22.5, which rounds to 23. A stored 3
        // is held to 2, giving 30. A stored 0.5 is held to 1, giving 15. Unset, "big" and "nan"
        // leave the scale at 1, giving 15.
        int pixels; // of a 15 px font
    } cases[] = {
        {QVariant(), 15},
        {QStringLiteral("1.5"), 23},
        {2.0, 30},
        {QStringLiteral("3"), 30},
        {0.5, 15},
        {QStringLiteral("big"), 15},
        {QStringLiteral("nan"), 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        if (c.stored.isValid())
            Settings::setValue(QString::fromLatin1(textScaleKey), c.stored);
        else
            Settings::remove(QString::fromLatin1(textScaleKey));
        QLabel label;
        label.setFont(withSize(label.font(), 15));
        EXPECT_EQ(label.font().pixelSize(), c.pixels);
        // fontSize gives back the size before the scale. At 23 px and scale 1.5 that is about
        // 15.33, inside the 0.5 tolerance.
        EXPECT_NEAR(fontSize(&label, 0), 15, 0.5);
        // Setting the font again from fontSize must give the same pixel size, not scale twice.
        label.setFont(withSize(label.font(), fontSize(&label, 0)));
        EXPECT_EQ(label.font().pixelSize(), c.pixels);
    }
}

TEST(Assest, EveryNamedImageIsShipped)
{
    for (const QIcon &image :
         {Assest::livenessSuccessIcon(), Assest::livnessErrorIcon(), Assest::errorIcon(), Assest::infoIcon(),
          Assest::signatureIcon(), Assest::manIcon(), Assest::wifidisconnected(), Assest::back()}) {
        ASSERT_FALSE(image.isNull());
        const QImage drawn = image.pixmap(48, 48).toImage();
        EXPECT_FALSE(drawn.isNull());
        // The centre pixel differs from the corner, so the icon draws more than an empty or
        // uniform square.
        EXPECT_NE(drawn.pixelColor(24, 24), drawn.pixelColor(0, 0)); // something is drawn
    }
    // An unknown name gives a null icon.
    EXPECT_TRUE(Assest::named(QStringLiteral("no-such-image")).isNull());
}

} // namespace
} // namespace kelvo::test
