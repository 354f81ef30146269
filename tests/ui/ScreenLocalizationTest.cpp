// SPDX-License-Identifier: Apache-2.0
// What a language switch and the localisation hooks do to the SDK's screens: the snapshot that
// covers a switch to a new root screen, the texts of loaded forms, and the SDK's own controls
// in every interface file.
#include "TestSupport.h"
#include "UiTestSupport.h"

#include "i18n/LanguageManager.h"
#include "i18n/LocalizationHooks.h"
#include "ui/alert/AlertVC.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/alert/OutOfServiceVC.h"
#include "ui/base/MainVC.h"
#include "ui/controls/CustomButton.h"
#include "ui/controls/Labels.h"
#include "ui/presentation/ImageView.h"
#include "ui/presentation/SwizzledAwakeFromNib.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace kelvo::test {
namespace {

class ScreenLocalization : public ::testing::Test {
protected:
    void TearDown() override
    {
        removeLocalizationHooks();
        LanguageManager::shared().setLanguage(Languages::fa);
    }

    SettingsSandbox settings;
};

TEST_F(ScreenLocalization, ASwitchToARootScreenIsCoveredByTheOldLookWhileItAnimatesThenUncovered)
{
    HostWindow host;
    host.host->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == host.host.get(); }));
    QPointer<MainVC> screen = new MainVC;
    QWidget *root = screen->view();
    const auto snapshot = [root] { return root->findChild<QLabel *>(QStringLiteral("kelvoLanguageSnapshot")); };

    std::vector<QWidget *> animated;
    LanguageManager::shared().setLanguage(Languages::en, root,
                                          [&animated](QWidget *view) { animated.push_back(view); });

    EXPECT_EQ(host.window->rootViewController(), screen);
    QLabel *picture = snapshot();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(picture->geometry(), root->rect()) << "it covers the root as the window has sized it";
    EXPECT_EQ(root->children().last(), picture) << "the snapshot lies on top of the root's content";
    EXPECT_EQ(animated, std::vector<QWidget *>{picture});
    EXPECT_TRUE(waitUntil([&] { return snapshot() == nullptr; }, std::chrono::seconds(5)));
    EXPECT_EQ(LanguageManager::shared().currentLanguage(), Languages::en);
}

TEST_F(ScreenLocalization, LoadedFormsAreLocalizedOnlyWithTheHooksInstalled)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *title = new QLabel(QStringLiteral("ALERT"));
    auto *empty = new QLabel;
    auto *field = new QLineEdit(QStringLiteral("CANCEL"));
    field->setPlaceholderText(QStringLiteral("OK"));
    auto *button = new QPushButton(QStringLiteral("START"));
    auto *inner = new QWidget;
    auto *nested = new QLabel(QStringLiteral("HOST_GREETING"), inner);
    for (QWidget *widget : {static_cast<QWidget *>(title), static_cast<QWidget *>(empty), static_cast<QWidget *>(field),
                            static_cast<QWidget *>(button), inner})
        layout->addWidget(widget);
    // A language the SDK has no table for: the host's German table answers (":/de.lproj").
    LanguageManager::shared().setCurrentLanguage(Languages::de);

    swizzledAwakeFromNib(&form);
    EXPECT_EQ(title->text(), "ALERT");
    EXPECT_EQ(button->text(), "START");

    installLocalizationHooks();
    swizzledAwakeFromNib(&form);
    EXPECT_EQ(title->text(), "Achtung");
    EXPECT_EQ(empty->text(), QString());
    EXPECT_EQ(field->text(), "Abbrechen");
    EXPECT_EQ(field->placeholderText(), "Verstanden");
    EXPECT_EQ(button->text(), "Los geht's");
    EXPECT_EQ(nested->text(), "Willkommen");
}

// Each form that names the SDK's controls gets them, not the plain widgets they extend, whichever
// type is the first to load one: the ui layer's start-up runs before it.
TEST(InterfaceFiles, EachFormBuildsTheSdksOwnControlsWhicheverLoadsFirst)
{
    const auto has = [](const QWidget *view, auto... types) {
        return view && ((!view->findChildren<decltype(types)>().isEmpty()) && ...);
    };
    struct Case {
        const char *name;
        std::function<bool()> built;
    };
    const Case cases[] = {
        {"AlertVC",
         [&] {
             AlertVC alert(QStringLiteral("t"), QStringLiteral("m"), std::nullopt);
             return has(alert.view(), static_cast<SubtitleLabel *>(nullptr), static_cast<TextLabel *>(nullptr),
                        static_cast<CardView *>(nullptr));
         }},
        {"OutOfServiceVC",
         [&] {
             OutOfServiceVC outOfService(QStringLiteral("t"), QStringLiteral("m"));
             return has(outOfService.view(), static_cast<SubtitleLabel *>(nullptr),
                        static_cast<CustomButton *>(nullptr), static_cast<CardView *>(nullptr));
         }},
        {"MeidaUploading",
         [&] {
             MeidaUploading uploading;
             return has(&uploading, static_cast<TitleLabel *>(nullptr), static_cast<SubtitleLabel *>(nullptr));
         }},
    };
    // A fresh process for each, where no other screen has loaded a form before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(std::_Exit(c.built() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace kelvo::test
