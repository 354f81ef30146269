// SPDX-License-Identifier: Apache-2.0
#include "ui/forms/SwizzledAwakeFromNib.h"

#include "i18n/LocalizationHooks.h"
#include "i18n/Localized.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace kelvo {

namespace {

// The text after localisation; an empty text stays empty.
QString localizedText(const QString &text)
{
    // localized() is never called for an empty text.
    return text.isEmpty() ? text : localized(text);
}

void localizeOne(QWidget *widget)
{
    // The line-edit case is tested first; a widget that is none of these three kinds keeps its
    // texts. QAbstractButton covers push, tool, check and radio buttons.
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        edit->setText(localizedText(edit->text()));
        edit->setPlaceholderText(localizedText(edit->placeholderText()));
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        label->setText(localizedText(label->text()));
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->setText(localizedText(button->text()));
    }
}

} // namespace

void swizzledAwakeFromNib(QWidget *view)
{
    // A null view, or hooks not yet installed, makes this do nothing, so forms keep the texts
    // their form gave them.
    if (!view || !hooksInstalled())
        return;
    localizeOne(view);
    // findChildren searches recursively, so nested widgets are localised too; the list is taken
    // once, before any text changes.
    const auto children = view->findChildren<QWidget *>();
    for (QWidget *child : children)
        localizeOne(child);
}

} // namespace kelvo
