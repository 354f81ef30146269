// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/forms/InterfaceFile.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace kelvo {

// The SDK's text field: no frame, a bottom border that takes the theme's colour while the
// field has focus, digits shown in Persian, and at most `maximumChar` characters (user-perceived
// characters). Every edit, however it comes (typing, input method, paste, drop), is first put
// to shouldChangeCharacters(), which may refuse it.
class BaseTextField : public QLineEdit, public FormAwakable {
    Q_OBJECT
    Q_PROPERTY(int maximumChar READ maximumChar WRITE setMaximumChar)
public:
    explicit BaseTextField(QWidget *parent = nullptr);

    int maximumChar() const { return m_maximumChar; }
    void setMaximumChar(int maximumChar) { m_maximumChar = maximumChar; }

    // Told of each accepted or refused edit: the field and its new text in ASCII digits, cut
    // to `maximumChar` characters.
    std::function<void(BaseTextField *, const QString &)> shouldChangeCharactersBlock;

    void awakeFromForm() override { config(); }
    virtual void config();

    // Whether replacing `length` UTF-16 units at `start` of the text by `replacement` is accepted
    // (while a user's edit is judged: of the text before it).
    virtual bool shouldChangeCharacters(int start, int length, const QString &replacement);

    // The bottom border (one view).
    QList<QWidget *> borders() const;

protected:
    // The text before the edit under consideration with the range replaced, in ASCII digits.
    QString proposedText(int start, int length, const QString &replacement) const;
    // Tells the block of a proposed text, cut to `maximumChar`; returns whether it fits.
    bool report(const QString &newText);

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void onTextEdited(const QString &edited);
    void didChangeText();
    void replaceBorder(const QColor &color);

    QList<QPointer<QWidget>> m_borders;
    int m_maximumChar = 255;
    QString m_accepted; // the text now
    QString m_previous; // the text before the latest change
    QString m_editBase; // the text a user's edit is judged against
    bool m_inEdit = false;
};

// A text field for digits (ASCII, Persian or Arabic-Indic): an edit that brings any other
// character is refused.
class NumericTextField : public BaseTextField {
    Q_OBJECT
public:
    explicit NumericTextField(QWidget *parent = nullptr);

    void config() override;
    bool shouldChangeCharacters(int start, int length, const QString &replacement) override;
};

// The number of user-perceived characters of `text`, and its first `count` of them.
int characterCount(const QString &text);
QString firstCharacters(const QString &text, int count);

} // namespace kelvo
