// SPDX-License-Identifier: Apache-2.0
// What assistive technology reads from the SDK's screens: the interfaces Qt's AT-SPI bridge
// serves to a screen reader, in both languages.
#include "TestSupport.h"
#include "UiTestSupport.h"

#include "i18n/LanguageManager.h"
#include "i18n/Localized.h"
#include "ui/alert/AlertVC.h"
#include "ui/alert/DialogView.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/alert/OutOfServiceVC.h"
#include "ui/base/MainVC.h"
#include "ui/controls/Button.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Labels.h"
#include "ui/presentation/Accessibility.h"
#include "ui/theme/Assest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

// Null when Qt has no accessible interface for the object; callers that dereference the result
// expect one to exist.
QAccessibleInterface *a11y(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Gives an empty string rather than failing when there is no interface.
QString nameOf(QObject *object)
{
    QAccessibleInterface *face = a11y(object);
    return face ? face->text(QAccessible::Name) : QString();
}

// Every button, label and picture a person can perceive under `root`: a name that is not empty
// and not an object name.
void expectMeaningfulNames(QWidget *root)
{
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        QAccessibleInterface *face = a11y(widget);
        // Leaves out what a screen reader would not reach: widgets in the invisible state or
        // hidden relative to root, so decorative or hidden parts are not held to the naming rule.
        if (!face || face->state().invisible || !widget->isVisibleTo(root))
            continue;
        const QAccessible::Role role = face->role();
        const QString name = face->text(QAccessible::Name);
        // Only these roles must carry a name; other roles, such as static text, are checked only
        // against the object-name rule below.
        const bool mustBeNamed = role == QAccessible::Button || role == QAccessible::Graphic
                                 || role == QAccessible::Dialog || role == QAccessible::AlertMessage;
        if (mustBeNamed) {
            EXPECT_FALSE(name.trimmed().isEmpty())
                << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        }
        // A spoken name equal to the object name means the widget fell back to its internal name,
        // for example a button read aloud as okBtn.
        if (!widget->objectName().isEmpty()) {
            EXPECT_NE(name, widget->objectName()) << "named by its object name";
        }
    }
}

class Accessible : public ::testing::TestWithParam<Languages> {
protected:
    // Each instance runs in its own language; TearDown returns to fa so tests that follow find the
    // same language whatever the parameter was.
    void SetUp() override { LanguageManager::shared().setLanguage(GetParam()); }
    void TearDown() override { LanguageManager::shared().setLanguage(Languages::fa); }

    // The language choice goes into the persistent settings, so each test writes to a throwaway
    // file instead of the shared one.
    SettingsSandbox settings;
};

TEST_P(Accessible, AnAlertIsAnAlertNamedByItsTitleWithItsButtonsAndIconNamed)
{
    HostWindow host;
    const QString title = localized(QStringLiteral("ALERT"));
    const QString okText = localized(QStringLiteral("OK"));
    // Only the title is localized; the message stays raw because the alert's accessible name is
    // expected to come from its title alone.
    auto *alert = new AlertVC(title, QStringLiteral("message"), Style::failure());
    AlertAction ok(okText);
    ok.name = QStringLiteral("okBtn");
    alert->add(ok);
    host.window->rootViewController()->present(alert, false);
    // Gives presentation 50 ms of event loop, so the alert's view and focus have settled before
    // they are queried.
    spin(std::chrono::milliseconds(50));
    QWidget *root = alert->view();

    EXPECT_EQ(a11y(root)->role(), QAccessible::AlertMessage);
    EXPECT_EQ(nameOf(root), title);
    auto *button = root->findChild<QAbstractButton *>(QStringLiteral("okBtn"));
    ASSERT_TRUE(button);
    EXPECT_EQ(nameOf(button), okText);
    EXPECT_EQ(a11y(button)->role(), QAccessible::Button);
    EXPECT_EQ(nameOf(alert->icon), localized(QStringLiteral("ACCESSIBLE_FAILURE_ICON")));
    EXPECT_EQ(nameOf(alert->closeBtn()), localized(QStringLiteral("BACK_TO_APP")));
    expectMeaningfulNames(root);
    // The focus lands on the alert's button, not on the way out.
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget() : root->focusWidget(), button);
}

TEST_P(Accessible, ADialogIsADialogAndADecorativePictureIsLeftOut)
{
    QWidget view;
    // Sized and shown first, so the dialog is laid out and passes the isVisibleTo check inside
    // expectMeaningfulNames.
    view.resize(390, 844);
    view.show();
    const QString text = localized(QStringLiteral("VIDEO_WAS_CONFIRMED"));
    DialogView *dialog = DialogView::show(&view, Assest::livenessSuccessIcon(), text, QString(),
                                          localized(QStringLiteral("CONTINUE")), [] {});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(a11y(dialog)->role(), QAccessible::Dialog);
    EXPECT_EQ(nameOf(dialog), text);
    EXPECT_EQ(nameOf(dialog->btn()), localized(QStringLiteral("CONTINUE")));
    EXPECT_EQ(nameOf(dialog->imgView()), localized(QStringLiteral("ACCESSIBLE_SUCCESS_ICON")));
    expectMeaningfulNames(&view);

    MeidaUploading panel(localized(QStringLiteral("SENDING_VIDEO")), Assest::manIcon());
    ASSERT_TRUE(panel.icon);
    // The icon is marked invisible to assistive technology instead of named, which is how
    // expectMeaningfulNames knows to skip it.
    EXPECT_TRUE(a11y(panel.icon)->state().invisible) << "the man icon only decorates";
    // The panel's name is whatever its title label shows.
    EXPECT_EQ(nameOf(&panel), panel.titleLbl->text());
}

TEST_P(Accessible, OutOfServiceIsAnAlertAndEveryTextIsItsOwnName)
{
    HostWindow host;
    auto *screen = new OutOfServiceVC(localized(QStringLiteral("OUT_OF_SERVICE")), QStringLiteral("Closed"));
    host.window->rootViewController()->present(screen, false);
    spin(std::chrono::milliseconds(50));
    EXPECT_EQ(a11y(screen->view())->role(), QAccessible::AlertMessage);
    EXPECT_EQ(nameOf(screen->view()), localized(QStringLiteral("OUT_OF_SERVICE")));
    // The button's name must equal its shown text, so a screen-reader user hears the same words a
    // sighted person reads.
    EXPECT_EQ(nameOf(screen->returnBtn), screen->returnBtn->text()); // what a sighted person reads
    EXPECT_FALSE(screen->returnBtn->text().isEmpty());
    expectMeaningfulNames(screen->view());
}

// The name generator gives the instances readable suffixes, en and fa, in place of numeric
// indices.
INSTANTIATE_TEST_SUITE_P(BothLanguages, Accessible, ::testing::Values(Languages::en, Languages::fa),
                         [](const auto &info) { return info.param == Languages::en ? "en" : "fa"; });

// A name from the string table is read in the language of the moment, with no screen rebuilt.
TEST(AccessibleNames, AKeyedNameFollowsALanguageSwitch)
{
    SettingsSandbox settings;
    LanguageManager::shared().setLanguage(Languages::en);
    // A button with no text, so its name can only come from nameByKey.
    Button shutter; // a button that shows no text
    Accessibility::nameByKey(&shutter, QStringLiteral("ACCESSIBLE_TAKE_PHOTO"));
    EXPECT_EQ(nameOf(&shutter), QStringLiteral("Take photo"));
    EXPECT_EQ(a11y(&shutter)->role(), QAccessible::Button);
    // The switch comes after naming; the same widget is expected to report the fa string, so the
    // name is looked up by key when asked for, not fixed at naming.
    LanguageManager::shared().setLanguage(Languages::fa);
    EXPECT_EQ(nameOf(&shutter), localized(QStringLiteral("ACCESSIBLE_TAKE_PHOTO")));
    EXPECT_NE(nameOf(&shutter), QStringLiteral("Take photo"));
}

TEST(AccessibleNames, AnAnnouncementIsAShownNotificationWithTheWords)
{
    QWidget view;
    view.resize(100, 100);
    view.show();
    // Announcing is expected to create a visible child named kelvoAnnouncement with the
    // Notification role carrying the words.
    Accessibility::announce(&view, QStringLiteral("Recording. 5 seconds left."));
    auto *announcer = view.findChild<QWidget *>(QStringLiteral("kelvoAnnouncement"));
    ASSERT_TRUE(announcer);
    EXPECT_TRUE(announcer->isVisible());
    EXPECT_EQ(a11y(announcer)->role(), QAccessible::Notification);
    EXPECT_EQ(nameOf(announcer), QStringLiteral("Recording. 5 seconds left."));
    Accessibility::announce(&view, QStringLiteral("3 seconds left"));
    // A second announcement reuses the one announcer rather than adding another, so the earlier
    // pointer stays valid and now carries the new words.
    EXPECT_EQ(view.findChildren<QWidget *>(QStringLiteral("kelvoAnnouncement")).size(), 1);
    EXPECT_EQ(nameOf(announcer), QStringLiteral("3 seconds left"));
}

} // namespace
} // namespace kelvo::test
