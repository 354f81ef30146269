// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/BaseTextField.h"

#include "i18n/NumberConversion.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/presentation/ViewExtensions.h"
#include "ui/theme/Color.h"
#include "ui/theme/ThemeManager.h"

#include <QTextBoundaryFinder>

namespace kelvo {

namespace {
constexpr double defaultFieldSize = 14;
}

// Counts grapheme clusters rather than UTF-16 units: an "e" followed by a combining accent is two
// units but one character. The condition `> 0` stops at the end, where toNextBoundary returns -1.
int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Stops at most `count` boundaries in, so a character is never split. A count past the end gives
// the whole text, and a count of zero or less gives an empty string.
QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

BaseTextField::BaseTextField(QWidget *parent) : QLineEdit(parent)
{
    // Colours, font, border and the initial m_accepted are set before any signal is connected.
    config();
    // Any change (textChanged) keeps the text before it, which a user's edit (textEdited) is
    // measured against, whichever of the two signals comes first.
    connect(this, &QLineEdit::textChanged, this, [this] {
        // Example: with the text "1", a change to "12" leaves m_previous "1" and m_accepted "12".
        // If textEdited then brings "12", onTextEdited sees m_accepted equal to the edit and
        // judges the edit against m_previous.
        if (text() != m_accepted)
            m_previous = std::exchange(m_accepted, text());
    });
    connect(this, &QLineEdit::textEdited, this, &BaseTextField::onTextEdited);
}

void BaseTextField::config()
{
    setFrame(false);
    const auto theme = ThemeManager::sharedInstance().current();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, theme->secondaryBackgroundColor());
    // Drawn on the screen's own background, in the theme's text colour.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme->textColor());
    palette.setColor(QPalette::PlaceholderText, grayColor());
    setPalette(palette);
    const auto family = ThemeManager::sharedInstance().currenFont();
    setFont(withSize(family->normal(), fontSize(this, defaultFieldSize)));
    replaceBorder(grayColor());
    // Resets the baseline that edits are measured from, which matters when the form calls config
    // again after text was set.
    m_accepted = text();
}

// The field keeps one bottom border; focus changes recolour it (creating widgets while focus
// moves, for instance while the window closes, is not safe).
void BaseTextField::replaceBorder(const QColor &color)
{
    // The border is built anew when none exists yet or its widget was destroyed (the QPointer went
    // null); otherwise only its colour changes.
    if (m_borders.isEmpty() || !m_borders.first()) {
        m_borders.clear();
        for (QWidget *border : addBottomBorder(this, color, LayoutConstant::borderTickness))
            m_borders.append(border);
        return;
    }
    QWidget *border = m_borders.first();
    QPalette palette = border->palette();
    palette.setColor(QPalette::Window, color);
    border->setPalette(palette);
}

QList<QWidget *> BaseTextField::borders() const
{
    QList<QWidget *> views;
    for (const QPointer<QWidget> &border : m_borders) {
        if (border)
            views.append(border);
    }
    return views;
}

QString BaseTextField::proposedText(int start, int length, const QString &replacement) const
{
    // Inside onTextEdited the field already shows the edit, so the text before it (m_editBase) is
    // the base; elsewhere the current text is.
    QString current = m_inEdit ? m_editBase : text();
    return toEnglishNumber(current.replace(start, length, replacement));
}

bool BaseTextField::report(const QString &newText)
{
    if (shouldChangeCharactersBlock) {
        // The block is told even of a refused text, and never sees more than maximumChar
        // characters.
        const bool tooLong = characterCount(newText) > m_maximumChar;
        shouldChangeCharactersBlock(this, tooLong ? firstCharacters(newText, m_maximumChar) : newText);
    }
    // A text of exactly maximumChar characters is accepted.
    return characterCount(newText) <= m_maximumChar;
}

bool BaseTextField::shouldChangeCharacters(int start, int length, const QString &replacement)
{
    return report(proposedText(start, length, replacement));
}

void BaseTextField::onTextEdited(const QString &edited)
{
    // The edit as a replacement of one range of the accepted text.
    const QString before = m_accepted == edited ? m_previous : m_accepted;
    int prefix = 0;
    const int shorter = int(std::min(before.size(), edited.size()));
    while (prefix < shorter && before.at(prefix) == edited.at(prefix))
        ++prefix;
    int suffix = 0;
    // The suffix is bounded by shorter - prefix so that it never overlaps the prefix. Example:
    // "abcd" edited to "abXd" gives prefix 2 and suffix 1, so length is 1 and the replacement is
    // "X". Likewise "aa" edited to "aaa" gives length 0 and the replacement "a".
    while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == edited.at(edited.size() - 1 - suffix))
        ++suffix;
    const int length = int(before.size()) - prefix - suffix;
    const QString replacement = edited.mid(prefix, edited.size() - prefix - suffix);

    m_editBase = before;
    m_inEdit = true;
    const bool accepted = shouldChangeCharacters(prefix, length, replacement);
    m_inEdit = false;
    if (!accepted) {
        const int cursor = std::min(prefix + length, int(before.size()));
        // A refused edit restores the earlier text, with the cursor at the end of the replaced
        // range. setText also fires textChanged, which moves m_accepted and m_previous.
        setText(before);
        setCursorPosition(cursor);
    } else {
        didChangeText();
    }
    // These are set after any setText above, so the next edit is measured against this one's
    // result.
    m_previous = before;
    m_accepted = text();
}

// An accepted edit: the digits are shown in Persian.
void BaseTextField::didChangeText()
{
    const QString shown = toPersianNumber(text());
    if (shown != text()) {
        // setText puts the cursor at the end, so its place is kept across the digit conversion.
        const int cursor = cursorPosition();
        setText(shown);
        setCursorPosition(cursor);
    }
}

void BaseTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    replaceBorder(ThemeManager::sharedInstance().current()->secondaryBackgroundColor());
}

void BaseTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    replaceBorder(grayColor());
}

NumericTextField::NumericTextField(QWidget *parent) : BaseTextField(parent)
{
    // The base constructor's call to config() ran before this class was constructed, so it did not
    // reach this override; it is called again here.
    config();
}

void NumericTextField::config()
{
    BaseTextField::config();
    // Only a hint that asks input methods for a digit keyboard; pasted or dropped text is still
    // checked in shouldChangeCharacters.
    setInputMethodHints(Qt::ImhDigitsOnly);
}

bool NumericTextField::shouldChangeCharacters(int start, int length, const QString &replacement)
{
    const QString newText = proposedText(start, length, replacement);
    bool onlyDigits = true;
    // Only the inserted characters are checked, not the whole text. QChar::isDigit accepts any
    // decimal digit, and an empty replacement (a deletion) passes.
    for (const char32_t c : replacement.toUcs4())
        onlyDigits = onlyDigits && QChar::isDigit(c);
    // report is called before the && is evaluated, so the block hears of a non-digit edit too.
    const bool fits = report(newText);
    return onlyDigits && fits;
}

} // namespace kelvo
