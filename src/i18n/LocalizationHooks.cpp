#include "i18n/LocalizationHooks.h"

#include "i18n/LanguageManager.h"
#include "i18n/Localized.h"
#include "i18n/StringTable.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <atomic>

namespace kelvo {

namespace {

std::atomic_bool &installed()
{
    static std::atomic_bool flag{false};
    return flag;
}

// The text after localisation; an empty text stays empty.
QString localizedText(const QString &text)
{
    return text.isEmpty() ? text : localized(text);
}

void localizeOne(QWidget *widget)
{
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

bool hooksInstalled()
{
    return installed().load();
}

void installLocalizationHooks()
{
    installed().store(true);
}

void removeLocalizationHooks()
{
    installed().store(false);
}

void swizzledAwakeFromNib(QWidget *view)
{
    if (!view || !hooksInstalled())
        return;
    localizeOne(view);
    const auto children = view->findChildren<QWidget *>();
    for (QWidget *child : children)
        localizeOne(child);
}

QString customLocaLizedString(const QString &key, const QString &value, const QString &table)
{
    const Languages language = LanguageManager::shared().currentLanguage();
    if (auto text = StringTable::lookup(StringTable::hostDirectory(language), table, key, value))
        return *text;
    return value.isEmpty() ? key : value;
}

} // namespace kelvo
