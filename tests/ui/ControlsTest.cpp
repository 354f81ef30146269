// SPDX-License-Identifier: Apache-2.0
#include "TestSupport.h"
#include "UiTestSupport.h"

#include "i18n/NumberConversion.h"
#include "ui/controls/BaseTextField.h"
#include "ui/controls/CornerView.h"
#include "ui/controls/CustomButton.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/controls/RecorderButton.h"
#include "ui/presentation/ViewExtensions.h"
#include "ui/theme/Color.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

// After the click the start callback is delivered later, counting begins, and the disabled-state
// title shows the whole seconds left; finished arrives once the time is up and nothing follows.
TEST(RecorderButton, CountsDownInPersianDigitsAndFinishesAfterTheTime)
{
    RecorderButton button;
    button.resize(200, 60);
    button.setTitle(QStringLiteral("start"));
    // With 1.5 s, the first tick after about a second leaves 0.5 s, which shows as zero whole
    // seconds.
    button.countSeconds = 1.5;
    QStringList events;
    button.onStart = [&] { events.append(QStringLiteral("start")); };
    button.onFinished = [&] { events.append(QStringLiteral("finished")); };

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(events.isEmpty()); // on the main queue, after the press
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{"start"});
    EXPECT_TRUE(button.isCounting());

    // About a second later: 0.5 s left, whole seconds shown, on the disabled-state title only.
    ASSERT_TRUE(waitUntil([&] { return button.title(ControlState::disabled) != QStringLiteral("start"); }));
    // 0.5 s left truncates to 0 minutes and 0 seconds, shown as "mm : ss" in Persian digits.
    EXPECT_EQ(button.title(ControlState::disabled), QString::fromUtf8("۰۰ : ۰۰"));
    EXPECT_EQ(button.title(ControlState::normal), QStringLiteral("start"));
    // Finished has not fired yet.
    EXPECT_TRUE(events.size() == 1);

    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events.last(), QStringLiteral("finished"));
    EXPECT_FALSE(button.isCounting());
    // Waits longer than a one-second tick to show no callback follows the finish.
    spin(std::chrono::milliseconds(1100));
    EXPECT_EQ(events.size(), 2); // the timer is gone
}

TEST(RecorderButton, CountdownArithmetic)
{
    // 3725 s is 1 h 2 min 5 s; only minutes and seconds come back, so (2, 5), and 59 gives (0,
    // 59).
    EXPECT_EQ(RecorderButton::secondsToHoursMinutesSeconds(3725), std::make_pair(2, 5)); // hours dropped
    EXPECT_EQ(RecorderButton::secondsToHoursMinutesSeconds(59), std::make_pair(0, 59));
    // 4.9 s truncates to 4 seconds; 125 s is 2 min 5 s.
    EXPECT_EQ(RecorderButton::countdownTitle(4.9), QString::fromUtf8("۰۰ : ۰۴"));
    EXPECT_EQ(RecorderButton::countdownTitle(125), QString::fromUtf8("۰۲ : ۰۵"));
}

TEST(RecorderButton, LooksAsConfigured)
{
    RecorderButton button;
    button.resize(200, 61);
    button.show();
    EXPECT_EQ(button.cornerRadius(), 31); // half the height, rounded up
    // Two pixels thicker than the standard control border.
    EXPECT_EQ(button.borderWidth(), LayoutConstant::borderTickness + 2);
    EXPECT_EQ(button.borderColor(), colorFrom(LayoutConstant::borderColor));
    // A transparent fill, so only the border and the circle are drawn.
    EXPECT_EQ(button.backgroundColor().alpha(), 0);
    EXPECT_FALSE(button.circle()->isHidden());
    EXPECT_EQ(button.circle()->size(), QSize(18, 18));
}

// A field with a block that remembers what it was told.
template <typename Field>
struct FieldUnderTest {
    // Sets the limit and records each text the field hands to its block; the lambda captures this,
    // so the struct must not be copied or moved once built.
    FieldUnderTest(int maximumChar)
    {
        field.setMaximumChar(maximumChar);
        field.shouldChangeCharactersBlock = [this](BaseTextField *, const QString &text) { told.append(text); };
    }
    Field field;
    QStringList told;
};

TEST(TextFields, TheEleventhCharacterIsRefusedAndTheBlockGetsTheFirstTen)
{
    FieldUnderTest<BaseTextField> test(10);
    typeText(&test.field, QStringLiteral("abcdefghij"));
    EXPECT_EQ(test.field.text(), QStringLiteral("abcdefghij"));
    // A k would make 11 characters: the field keeps its text and the block's last report is still
    // the ten accepted characters.
    typeText(&test.field, QStringLiteral("k"));
    EXPECT_EQ(test.field.text(), QStringLiteral("abcdefghij"));
    EXPECT_EQ(test.told.last(), QStringLiteral("abcdefghij"));
    // Deleting is still allowed.
    QTest::keyClick(&test.field, Qt::Key_Backspace);
    // At the limit, Backspace still removes a character.
    EXPECT_EQ(test.field.text(), QStringLiteral("abcdefghi"));
}

TEST(TextFields, APasteThatIsTooLongIsRefusedWhole)
{
    FieldUnderTest<BaseTextField> test(10);
    test.field.setText(QStringLiteral("12345"));
    test.field.setCursorPosition(5);
    // 5 + 7 = 12 is past the limit of 10: nothing is inserted, while the block's last report is
    // the first ten characters of the proposed text.
    test.field.insert(QStringLiteral("6789012")); // 12 characters in all
    EXPECT_EQ(test.field.text(), QStringLiteral("12345"));
    EXPECT_EQ(test.told.last(), QStringLiteral("1234567890"));
}

TEST(TextFields, CharactersAreCountedAsTheUserSeesThem)
{
    // Counted as the user sees them: e with a combining accent and an emoji are two characters
    // though they take four UTF-16 units, so a third character, x, is refused.
    FieldUnderTest<BaseTextField> test(2);
    test.field.insert(QString::fromUtf8("e\u0301")); // one character, two code units
    test.field.insert(QString::fromUtf8("😀"));       // one character, a surrogate pair
    EXPECT_EQ(characterCount(test.field.text()), 2);
    test.field.insert(QStringLiteral("x"));
    EXPECT_EQ(characterCount(test.field.text()), 2);
}

TEST(TextFields, NumericFieldTakesPersianDigitsShowsThemAndReportsAscii)
{
    FieldUnderTest<NumericTextField> test(10);
    typeText(&test.field, QString::fromUtf8("۱۲۳"));
    typeText(&test.field, QString::fromUtf8("٤")); // an Arabic-Indic four
    typeText(&test.field, QStringLiteral("5"));
    // Persian and ASCII digits show in Persian; an Arabic-Indic digit stays as typed.
    EXPECT_EQ(test.field.text(), QString::fromUtf8("۱۲۳٤۵"));
    // The block gets ASCII digits, the Arabic-Indic four included.
    EXPECT_EQ(test.told.last(), QStringLiteral("12345"));
}

TEST(TextFields, NumericFieldRefusesEverythingButDigits)
{
    FieldUnderTest<NumericTextField> test(10);
    test.field.setText(QStringLiteral("12"));
    test.field.setCursorPosition(2);
    // Each input is refused whole, the digit in the last one too; toEnglishNumber makes the check
    // independent of the digit script shown.
    for (const char *typed : {"a", "-", " ", "۱a"}) {
        SCOPED_TRACE(typed);
        test.field.insert(QString::fromUtf8(typed));
        EXPECT_EQ(toEnglishNumber(test.field.text()), QStringLiteral("12"));
    }
    // Too long, even if all digits.
    test.field.insert(QStringLiteral("123456789"));
    EXPECT_EQ(test.field.text().size(), 2);
}

TEST(TextFields, TheBottomBorderTakesTheThemeColourWhileFocused)
{
    QWidget window;
    window.resize(300, 100);
    auto *field = new BaseTextField(&window);
    auto *other = new BaseTextField(&window);
    field->setGeometry(10, 10, 200, 30);
    other->setGeometry(10, 50, 200, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Checks there is exactly one border, then samples the middle of the field's bottom pixel row
    // as drawn.
    auto borderColour = [&] {
        EXPECT_EQ(field->borders().size(), 1);
        EXPECT_EQ(field->findChildren<QWidget *>(QStringLiteral("bottom")).size(), 1); // never more than one
        // As drawn: the bottom row of the field.
        const QImage drawn = field->grab().toImage();
        return drawn.pixel(drawn.width() / 2, drawn.height() - 1);
    };
    // The window's activation focuses a field of its own choice: start from the other one.
    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    // Unfocused: the border is grey.
    EXPECT_EQ(borderColour(), grayColor().rgb());
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    EXPECT_EQ(borderColour(), colorFrom(QStringLiteral("#208388")).rgb()); // the light theme's button fill
    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    EXPECT_EQ(borderColour(), grayColor().rgb());
    const QWidget *border = field->borders().first();
    // One pixel high along the full width of the bottom edge.
    EXPECT_EQ(border->geometry(), QRect(0, field->height() - 1, field->width(), 1));
}

TEST(CustomButton, RightToLeftMirrorsAndTurningItOffRestoresTheIdentity)
{
    CustomButton button;
    EXPECT_TRUE(button.isRtl());
    EXPECT_TRUE(button.transform().isIdentity()); // the initial value applies nothing
    // Setting true explicitly mirrors the button, its title and its image horizontally.
    button.setIsRtl(true);
    for (const QTransform &transform : {button.transform(), button.titleLabelTransform(), button.imageViewTransform()})
        EXPECT_EQ(transform, QTransform::fromScale(-1, 1));
    EXPECT_EQ(button.layoutDirection(), Qt::RightToLeft);
    button.setIsRtl(false);
    for (const QTransform &transform : {button.transform(), button.titleLabelTransform(), button.imageViewTransform()})
        EXPECT_TRUE(transform.isIdentity()); // not upside down
    // Default size hint of 292 by 44.
    EXPECT_EQ(button.sizeHint(), QSize(292, 44));
    EXPECT_EQ(button.cornerRadius(), LayoutConstant::cornerRadius);
}

TEST(ViewExtensions, ShowAndHideCallBackAtOnceAndEndInTheRightState)
{
    QWidget parent;
    auto *view = new QWidget(&parent);
    view->hide();
    parent.show();
    int callbacks = 0;
    // The callback runs at once rather than after the fade.
    show(view, 0.05, [&] { ++callbacks; });
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(view->isHidden());
    hide(view, 0.05, [&] { ++callbacks; });
    EXPECT_EQ(callbacks, 2);
    // The callback has run but the view is still fading; it stays hiding until hidden.
    EXPECT_TRUE(isHiding(view));
    ASSERT_TRUE(waitUntil([&] { return view->isHidden(); }));
    // A show during a fade-out wins.
    show(view, 0);
    hide(view, 0.05);
    show(view, 0.05);
    spin(std::chrono::milliseconds(150));
    EXPECT_FALSE(view->isHidden());
    // The finished fade leaves no graphics effect on the view.
    EXPECT_EQ(view->graphicsEffect(), nullptr);
}

TEST(ViewExtensions, BottomBorderFollowsItsViewsWidth)
{
    QWidget view;
    view.resize(100, 40);
    view.show();
    // Width 2 on a 40-high view puts the border at y = 38; after the resize to 160 by 50 it moves
    // to y = 48 and widens to 160.
    const QList<QWidget *> border = addBottomBorder(&view, Qt::red, 2);
    ASSERT_EQ(border.size(), 1);
    EXPECT_EQ(border.first()->geometry(), QRect(0, 38, 100, 2));
    view.resize(160, 50);
    EXPECT_EQ(border.first()->geometry(), QRect(0, 48, 160, 2));
}

TEST(CornerView, SizesToItsRegionAndMasksToCorners)
{
    QWidget roi;
    roi.resize(100, 60);
    CornerView corners;
    corners.setBorderWidth(4);
    corners.setFrameSize(&roi);
    // 100 + 2 × 4 = 108 and 60 + 2 × 4 = 68: the border width is added on every side.
    EXPECT_EQ(corners.size(), QSize(108, 68));
    corners.drawCorners();
    EXPECT_TRUE(corners.mask().contains(QPoint(2, 2)));    // a corner
    EXPECT_FALSE(corners.mask().contains(QPoint(54, 34))); // the middle
    // x = 54 is the middle of the 108-wide view, well beyond a 10 % arm of about 11 pixels from
    // each corner.
    EXPECT_FALSE(corners.mask().contains(QPoint(54, 2)));  // mid-edge, past the 10 % arm
}

} // namespace
} // namespace kelvo::test
