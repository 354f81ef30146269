// SPDX-License-Identifier: Apache-2.0
// What a language switch and the localisation hooks do to the SDK's screens: the snapshot that
// covers a switch to a new root screen and the texts of loaded forms.
#include "TestSupport.h"
#include "UiTestSupport.h"

#include "i18n/LanguageManager.h"
#include "i18n/LocalizationHooks.h"
#include "ui/base/MainVC.h"
#include "ui/forms/SwizzledAwakeFromNib.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace kelvo::test {
namespace {

class ScreenLocalization : public ::testing::Test {
protected:
    // Hooks are removed and the language goes back to fa, so later tests start without hooks and
    // in Persian.
    void TearDown() override
    {
        removeLocalizationHooks();
        LanguageManager::shared().setLanguage(Languages::fa);
    }

    // Held for the whole test, so the language set below is stored only for its duration.
    SettingsSandbox settings;
};

TEST_F(ScreenLocalization, ASwitchToARootScreenIsCoveredByTheOldLookWhileItAnimatesThenUncovered)
{
    HostWindow host;
    host.host->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == host.host.get(); }));
    QPointer<MainVC> screen = new MainVC;
    QWidget *root = screen->view();
    // Looked up by object name each time, so it returns nullptr once the snapshot has been
    // removed.
    const auto snapshot = [root] { return root->findChild<QLabel *>(QStringLiteral("kelvoLanguageSnapshot")); };

    std::vector<QWidget *> animated;
    // The third argument receives each view to be animated. Here it records them so the test can
    // check the snapshot is the only one.
    LanguageManager::shared().setLanguage(Languages::en, root,
                                          [&animated](QWidget *view) { animated.push_back(view); });

    EXPECT_EQ(host.window->rootViewController(), screen);
    QLabel *picture = snapshot();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(picture->geometry(), root->rect()) << "it covers the root as the window has sized it";
    EXPECT_EQ(root->children().last(), picture) << "the snapshot lies on top of the root's content";
    // The snapshot is the one view handed over for animation, not the root or its content.
    EXPECT_EQ(animated, std::vector<QWidget *>{picture});
    // The snapshot is taken down later, not during the call, so the test waits up to 5 s for it to
    // go.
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
    // inner holds a label of its own, to check that localizing reaches widgets below the form's
    // direct children.
    for (QWidget *widget : {static_cast<QWidget *>(title), static_cast<QWidget *>(empty), static_cast<QWidget *>(field),
                            static_cast<QWidget *>(button), inner})
        layout->addWidget(widget);
    // A language the SDK has no table for: the host's German table answers (":/de.lproj").
    LanguageManager::shared().setCurrentLanguage(Languages::de);

    // Without the hooks installed, loading leaves every text as it was.
    swizzledAwakeFromNib(&form);
    EXPECT_EQ(title->text(), "ALERT");
    EXPECT_EQ(button->text(), "START");

    installLocalizationHooks();
    swizzledAwakeFromNib(&form);
    EXPECT_EQ(title->text(), "Achtung");
    // An empty label stays empty, with nothing looked up for it.
    EXPECT_EQ(empty->text(), QString());
    EXPECT_EQ(field->text(), "Abbrechen");
    // The line edit's text and placeholder are both localized.
    EXPECT_EQ(field->placeholderText(), "Verstanden");
    EXPECT_EQ(button->text(), "Los geht's");
    EXPECT_EQ(nested->text(), "Willkommen");
}

} // namespace
} // namespace kelvo::test
