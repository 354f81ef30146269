// SPDX-License-Identifier: Apache-2.0
#include "ui/presentation/Appearance.h"

#include "i18n/LanguageManager.h"
#include "ui/presentation/ViewController.h"

#include <QApplication>

#include <QWidget>

namespace kelvo {

Appearance &Appearance::shared()
{
    static Appearance appearance;
    // A language switch sets the direction of the screens created afterwards, as a theme does.
    static const bool directionFollowsLanguage = [] {
        LanguageManager::setContentDirectionHook([](Qt::LayoutDirection direction) {
            appearance.semanticContentAttribute = direction;
            // The SDK's screens already built turn with it; the host's own widgets are left alone.
            for (QWidget *widget : QApplication::allWidgets()) {
                if (ViewController::owning(widget))
                    widget->setLayoutDirection(direction);
            }
        });
        return true;
    }();
    Q_UNUSED(directionFollowsLanguage)
    return appearance;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace kelvo
