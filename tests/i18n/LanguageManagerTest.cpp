// SPDX-License-Identifier: Apache-2.0
#include "ConsoleCapture.h"
#include "LanguageFixture.h"

#include "core/Settings.h"
#include "i18n/Languages.h"

#include <QSettings>
#include <QWidget>

#include <optional>
#include <vector>

using namespace kelvo;

namespace {

// What another process would read from the settings file.
QVariant storedValue(const QString &path, const QString &key)
{
    // Settings::sync() flushes pending writes first, so that a fresh QSettings on the same INI
    // path reads what the manager just wrote and not an older file.
    Settings::sync();
    return QSettings(path, QSettings::IniFormat).value(key);
}

} // namespace

// Every language's raw value maps back to that language. Any text that does not match a raw value
// exactly falls back to Persian rather than failing.
TEST(LanguagesTest, RawValuesRoundTripAndUnknownTextIsPersian)
{
    const auto &languages = allLanguages();
    // ASSERT stops the test here if the size differs, so back() below is never read on a list of
    // the wrong length.
    ASSERT_EQ(languages.size(), 45u);
    EXPECT_EQ(languages.back(), Languages::fa);
    EXPECT_EQ(rawValue(Languages::fa), "fa-IR");
    EXPECT_EQ(rawValue(Languages::zhHans), "zh-Hans");
    EXPECT_EQ(rawValue(Languages::enGB), "en-GB");
    for (Languages language : languages)
        EXPECT_EQ(languageFromRawValue(rawValue(language)), language) << rawValue(language).toStdString();
    // Matching is exact: "FA-IR" differs from "fa-IR" only in case, and "en_GB" only in the
    // separator, yet both read as the Persian fallback.
    for (const char *unknown : {"", "fa", "FA-IR", "en_GB", "klingon", " en"})
        EXPECT_EQ(languageFromRawValue(QString::fromLatin1(unknown)), Languages::fa) << unknown;
}

// The sandbox starts empty, so no key is stored and every getter falls back to Persian. The locale
// name is derived from the raw value, so "fa-IR" becomes "fa_IR".
TEST_F(LanguageFixture, NothingStoredMeansPersianRightToLeft)
{
    EXPECT_EQ(manager.currentLanguage(), Languages::fa);
    EXPECT_TRUE(manager.isRightToLeft());
    EXPECT_EQ(manager.appLocale().name(), "fa_IR");
}

TEST_F(LanguageFixture, UnknownStoredLanguageReadsAsPersian)
{
    // An unparseable stored value goes through the same raw-value parse, so both the selected and
    // the default key read as Persian instead of raising an error.
    Settings::setValue(QStringLiteral("LanguageManagerSelectedLanguage"), QStringLiteral("tlh"));
    EXPECT_EQ(manager.currentLanguage(), Languages::fa);
    Settings::setValue(QStringLiteral("LanguageManagerDefaultLanguage"), QStringLiteral("xx-YY"));
    EXPECT_EQ(manager.defaultLanguage(), Languages::fa);
}

TEST_F(LanguageFixture, CurrentLanguageWriteStoresOnlyTheRawValue)
{
    // setCurrentLanguage writes only the selected-language key. It does not write the
    // preferred-language list or the default key, as the checks below show.
    manager.setCurrentLanguage(Languages::enGB);
    EXPECT_EQ(manager.currentLanguage(), Languages::enGB);
    EXPECT_EQ(storedValue(sandbox.path(), "LanguageManagerSelectedLanguage").toString(), "en-GB");
    EXPECT_FALSE(Settings::contains(QStringLiteral("AppleLanguages")));
    EXPECT_FALSE(Settings::contains(QStringLiteral("LanguageManagerDefaultLanguage")));
    EXPECT_EQ(manager.appLocale().name(), "en_GB");
}

TEST_F(LanguageFixture, SetLanguageSwitchesDirectionPreferredLanguagesAndCurrentLanguage)
{
    std::optional<Qt::LayoutDirection> sdkDirection;
    // The hook records the last direction the manager reports to it. setLanguage calls it with
    // RightToLeft for Arabic and LeftToRight for English.
    LanguageManager::setContentDirectionHook([&](Qt::LayoutDirection direction) { sdkDirection = direction; });
    manager.setLanguage(Languages::ar);
    EXPECT_EQ(sdkDirection, Qt::RightToLeft);
    // The application's direction is the host's: it stays as it was.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    // setLanguage stores a one-element preferred-language list holding the raw value, as well as
    // the selected-language key. setCurrentLanguage above stores only the second of these.
    EXPECT_EQ(storedValue(sandbox.path(), "AppleLanguages").toStringList(), QStringList{"ar"});
    EXPECT_EQ(storedValue(sandbox.path(), "LanguageManagerSelectedLanguage").toString(), "ar");

    manager.setLanguage(Languages::en);
    EXPECT_EQ(sdkDirection, Qt::LeftToRight);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(storedValue(sandbox.path(), "AppleLanguages").toStringList(), QStringList{"en"});
    EXPECT_EQ(manager.currentLanguage(), Languages::en);
    EXPECT_FALSE(manager.isRightToLeft());
}

TEST_F(LanguageFixture, RightToLeftFollowsTheLocaleData)
{
    // Four right-to-left languages and six left-to-right ones across several scripts, each checked
    // against the locale data.
    const std::pair<Languages, bool> cases[] = {
        {Languages::fa, true},  {Languages::ar, true},    {Languages::he, true},  {Languages::ur, true},
        {Languages::en, false}, {Languages::enGB, false}, {Languages::de, false}, {Languages::zhHans, false},
        {Languages::ru, false}, {Languages::ja, false},
    };
    for (const auto &[language, rightToLeft] : cases) {
        // Each pass overwrites the previous current language, so the check sees only the language
        // just set.
        manager.setCurrentLanguage(language);
        EXPECT_EQ(manager.isRightToLeft(), rightToLeft) << rawValue(language).toStdString();
    }
}

TEST_F(LanguageFixture, DefaultLanguageIsWrittenOnce)
{
    // The first default write installs the localisation hooks, makes the default current and
    // stores the preferred-language list. TearDown removes the hooks so the next test starts
    // without them.
    manager.setDefaultLanguage(Languages::en);
    EXPECT_TRUE(hooksInstalled());
    EXPECT_EQ(manager.defaultLanguage(), Languages::en);
    EXPECT_EQ(manager.currentLanguage(), Languages::en);
    EXPECT_EQ(storedValue(sandbox.path(), "LanguageManagerDefaultLanguage").toString(), "en");
    EXPECT_EQ(storedValue(sandbox.path(), "AppleLanguages").toStringList(), QStringList{"en"});

    // A second write changes nothing stored and leaves the hooks installed.
    manager.setDefaultLanguage(Languages::ar);
    EXPECT_TRUE(hooksInstalled());
    // The Arabic request is ignored, so everything keeps the values from the English write. The
    // application therefore stays left-to-right even though Arabic is right-to-left.
    EXPECT_EQ(manager.defaultLanguage(), Languages::en);
    EXPECT_EQ(manager.currentLanguage(), Languages::en);
    EXPECT_EQ(storedValue(sandbox.path(), "AppleLanguages").toStringList(), QStringList{"en"});
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST_F(LanguageFixture, DefaultLanguageWriteKeepsAnEarlierCurrentLanguageWhenADefaultExists)
{
    // Seeding the default key stands for a default written earlier. With a default present,
    // setDefaultLanguage leaves both the stored default (de) and the current language (fr)
    // unchanged.
    Settings::setValue(QStringLiteral("LanguageManagerDefaultLanguage"), QStringLiteral("de"));
    manager.setCurrentLanguage(Languages::fr);
    manager.setDefaultLanguage(Languages::en);
    EXPECT_EQ(manager.defaultLanguage(), Languages::de);
    EXPECT_EQ(manager.currentLanguage(), Languages::fr);
}

#ifdef QT_NO_DEBUG
// Only in builds with QT_NO_DEBUG defined does reading an unset default log a message and return
// Persian without storing the key. Other builds abort instead, as the death test below checks.
TEST_F(LanguageFixture, ReadingAnUnsetDefaultLanguageIsReportedAndGivesPersian)
{
    kelvo::test::ConsoleCapture console;
    const Languages language = manager.defaultLanguage();
    EXPECT_EQ(language, Languages::fa);
    // The capture must hold exactly this one line, so any other output from the read also fails
    // the test.
    EXPECT_EQ(console.lines(), QStringList{"Did you set the default language for the app ?"});
    EXPECT_FALSE(Settings::contains(QStringLiteral("LanguageManagerDefaultLanguage")));
}
#else
TEST_F(LanguageFixture, ReadingAnUnsetDefaultLanguageIsAProgrammingError)
{
    // The message is matched as a regular expression, hence the escaped question mark.
    EXPECT_DEATH(manager.defaultLanguage(), "Did you set the default language for the app \\?");
}
#endif

// The switch to a root screen is the presentation layer's (tests/ui): here, only what is handed
// to it and when.
TEST_F(LanguageFixture, ARootScreenIsHandedToTheRootHookAfterTheSettingsChange)
{
    // Each Call keeps the current language as it was when the hook ran. This shows the settings
    // change has already happened by then.
    struct Call {
        QWidget *root;
        Languages languageThen;
        bool animates;
    };
    std::vector<Call> calls;
    LanguageManager::setRootViewControllerHook([&](QWidget *root, const LanguageManager::Animation &animation) {
        // bool(animation) is true only when the caller passed an animation callable to
        // setLanguage.
        calls.push_back({root, manager.currentLanguage(), bool(animation)});
    });

    manager.setLanguage(Languages::en);
    EXPECT_TRUE(calls.empty()) << "no root screen: settings only";

    QWidget screen;
    QWidget *root = &screen;
    // Even a no-op lambda counts as an animation. The next call passes none, so its record has
    // animates false.
    manager.setLanguage(Languages::ar, root, [](QWidget *) {});
    manager.setLanguage(Languages::fa, root);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].root, root);
    // The current language is already Arabic inside the hook, so setLanguage stores the language
    // before handing over the root.
    EXPECT_EQ(calls[0].languageThen, Languages::ar);
    EXPECT_TRUE(calls[0].animates);
    EXPECT_FALSE(calls[1].animates);

    // Without the presentation layer a root screen changes nothing but the settings.
    LanguageManager::setRootViewControllerHook({});
    // With the hook cleared, a call with a root still updates the current language, and no call is
    // recorded.
    manager.setLanguage(Languages::en, root);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(manager.currentLanguage(), Languages::en);
}
