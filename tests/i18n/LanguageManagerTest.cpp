#include "ConsoleCapture.h"
#include "LanguageFixture.h"

#include "core/Settings.h"
#include "i18n/Languages.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>

using namespace kelvo;

namespace {

// What another process would read from the settings file.
QVariant storedValue(const QString &path, const QString &key)
{
    Settings::sync();
    return QSettings(path, QSettings::IniFormat).value(key);
}

} // namespace

TEST(LanguagesTest, RawValuesRoundTripAndUnknownTextIsPersian)
{
    const auto &languages = allLanguages();
    ASSERT_EQ(languages.size(), 45u);
    EXPECT_EQ(languages.back(), Languages::fa);
    EXPECT_EQ(rawValue(Languages::fa), "fa-IR");
    EXPECT_EQ(rawValue(Languages::zhHans), "zh-Hans");
    EXPECT_EQ(rawValue(Languages::enGB), "en-GB");
    for (Languages language : languages)
        EXPECT_EQ(languageFromRawValue(rawValue(language)), language) << rawValue(language).toStdString();
    for (const char *unknown : {"", "fa", "FA-IR", "en_GB", "klingon", " en"})
        EXPECT_EQ(languageFromRawValue(QString::fromLatin1(unknown)), Languages::fa) << unknown;
}

TEST_F(LanguageFixture, NothingStoredMeansPersianRightToLeft)
{
    EXPECT_EQ(manager.currentLanguage(), Languages::fa);
    EXPECT_TRUE(manager.isRightToLeft());
    EXPECT_EQ(manager.appLocale().name(), "fa_IR");
}

TEST_F(LanguageFixture, UnknownStoredLanguageReadsAsPersian)
{
    Settings::setValue(QStringLiteral("LanguageManagerSelectedLanguage"), QStringLiteral("tlh"));
    EXPECT_EQ(manager.currentLanguage(), Languages::fa);
    Settings::setValue(QStringLiteral("LanguageManagerDefaultLanguage"), QStringLiteral("xx-YY"));
    EXPECT_EQ(manager.defaultLanguage(), Languages::fa);
}

TEST_F(LanguageFixture, CurrentLanguageWriteStoresOnlyTheRawValue)
{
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
    LanguageManager::setContentDirectionHook([&](Qt::LayoutDirection direction) { sdkDirection = direction; });
    manager.setLanguage(Languages::ar);
    EXPECT_EQ(sdkDirection, Qt::RightToLeft);
    // The application's direction is the host's: it stays as it was.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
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
    const std::pair<Languages, bool> cases[] = {
        {Languages::fa, true},  {Languages::ar, true},    {Languages::he, true},    {Languages::ur, true},
        {Languages::en, false}, {Languages::enGB, false}, {Languages::de, false},   {Languages::zhHans, false},
        {Languages::ru, false}, {Languages::ja, false},
    };
    for (const auto &[language, rightToLeft] : cases) {
        manager.setCurrentLanguage(language);
        EXPECT_EQ(manager.isRightToLeft(), rightToLeft) << rawValue(language).toStdString();
    }
}

TEST_F(LanguageFixture, DefaultLanguageIsWrittenOnce)
{
    manager.setDefaultLanguage(Languages::en);
    EXPECT_TRUE(hooksInstalled());
    EXPECT_EQ(manager.defaultLanguage(), Languages::en);
    EXPECT_EQ(manager.currentLanguage(), Languages::en);
    EXPECT_EQ(storedValue(sandbox.path(), "LanguageManagerDefaultLanguage").toString(), "en");
    EXPECT_EQ(storedValue(sandbox.path(), "AppleLanguages").toStringList(), QStringList{"en"});

    // A second write changes nothing stored and leaves the hooks installed.
    manager.setDefaultLanguage(Languages::ar);
    EXPECT_TRUE(hooksInstalled());
    EXPECT_EQ(manager.defaultLanguage(), Languages::en);
    EXPECT_EQ(manager.currentLanguage(), Languages::en);
    EXPECT_EQ(storedValue(sandbox.path(), "AppleLanguages").toStringList(), QStringList{"en"});
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST_F(LanguageFixture, DefaultLanguageWriteKeepsAnEarlierCurrentLanguageWhenADefaultExists)
{
    Settings::setValue(QStringLiteral("LanguageManagerDefaultLanguage"), QStringLiteral("de"));
    manager.setCurrentLanguage(Languages::fr);
    manager.setDefaultLanguage(Languages::en);
    EXPECT_EQ(manager.defaultLanguage(), Languages::de);
    EXPECT_EQ(manager.currentLanguage(), Languages::fr);
}

#ifdef QT_NO_DEBUG
TEST_F(LanguageFixture, ReadingAnUnsetDefaultLanguageIsReportedAndGivesPersian)
{
    kelvo::test::ConsoleCapture console;
    const Languages language = manager.defaultLanguage();
    EXPECT_EQ(language, Languages::fa);
    EXPECT_EQ(console.lines(), QStringList{"Did you set the default language for the app ?"});
    EXPECT_FALSE(Settings::contains(QStringLiteral("LanguageManagerDefaultLanguage")));
}
#else
TEST_F(LanguageFixture, ReadingAnUnsetDefaultLanguageIsAProgrammingError)
{
    EXPECT_DEATH(manager.defaultLanguage(), "Did you set the default language for the app \\?");
}
#endif

// A shown window whose content is the old screen, and a new root screen about to replace it.
class LanguageSwitchTest : public LanguageFixture {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(320, 480);
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(new QLabel(QStringLiteral("old screen")));
        root = new QWidget(window.get());
        root->hide();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(kelvo::test::waitUntil([this] { return window->isVisible(); }));
        LanguageManager::setWindowRootHook([this](QWidget *newRoot) {
            installedRoots.push_back(newRoot);
            newRoot->setGeometry(window->rect());
            newRoot->show();
        });
    }

    QLabel *snapshot() const { return root->findChild<QLabel *>(QStringLiteral("kelvoLanguageSnapshot")); }

    std::unique_ptr<QWidget> window;
    QWidget *root = nullptr;
    std::vector<QWidget *> installedRoots;
};

TEST_F(LanguageSwitchTest, WithoutARootOnlySettingsChange)
{
    manager.setLanguage(Languages::en);
    EXPECT_TRUE(installedRoots.empty());
    EXPECT_EQ(snapshot(), nullptr);
    EXPECT_EQ(manager.currentLanguage(), Languages::en);
}

TEST_F(LanguageSwitchTest, TheSnapshotCoversTheNewRootWhileItAnimatesThenGoes)
{
    std::vector<QWidget *> animated;
    manager.setLanguage(Languages::en, root, [&animated](QWidget *view) { animated.push_back(view); });

    EXPECT_EQ(installedRoots, std::vector<QWidget *>{root});
    QLabel *picture = snapshot();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(picture->geometry(), root->rect());
    EXPECT_EQ(root->children().last(), picture) << "the snapshot lies on top of the root's content";
    EXPECT_EQ(animated, std::vector<QWidget *>{picture});

    EXPECT_TRUE(kelvo::test::waitUntil([this] { return snapshot() == nullptr; }, std::chrono::seconds(5)));
    EXPECT_EQ(manager.currentLanguage(), Languages::en);
}
