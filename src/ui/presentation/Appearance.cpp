#include "ui/presentation/Appearance.h"

#include <QWidget>

namespace kelvo {

Appearance &Appearance::shared()
{
    static Appearance appearance;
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
