// SPDX-License-Identifier: Apache-2.0
#include "ui/alert/MeidaUploading.h"

#include "i18n/LocalizeStrings.h"
#include "ui/base/UiStartup.h"
#include "ui/controls/Labels.h"
#include "ui/presentation/Accessibility.h"
#include "ui/presentation/ImageView.h"
#include "ui/presentation/InterfaceFile.h"
#include "ui/theme/ThemeManager.h"

namespace kelvo {

MeidaUploading::MeidaUploading(QWidget *parent) : MeidaUploading(std::nullopt, std::nullopt, parent) {}

MeidaUploading::MeidaUploading(const std::optional<QString> &title, const std::optional<QIcon> &image, QWidget *parent)
    : QWidget(parent), title(title), image(image)
{
    startUi();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ThemeManager::sharedInstance().current()->backgroundColor());
    setPalette(palette);
    setAutoFillBackground(true);

    QWidget *content = fromNib(this);
    if (!content)
        return;
    titleLbl = InterfaceFile::outlet<TitleLabel>(this, content, QStringLiteral("titleLbl"));
    subtitleLbl = InterfaceFile::outlet<SubtitleLabel>(this, content, QStringLiteral("subtitleLbl"));
    icon = InterfaceFile::outlet<ImageView>(this, content, QStringLiteral("icon"));
    loadinglbl = InterfaceFile::outlet<TextLabel>(this, content, QStringLiteral("loadinglbl"));

    if (titleLbl) {
        titleLbl->setText(LocalizeStrings::CommonStrings::mediaWaitingTitle());
        titleLbl->setAlignment(Qt::AlignCenter);
    }
    if (subtitleLbl) {
        subtitleLbl->setText(LocalizeStrings::CommonStrings::mediaWaitingMessage());
        subtitleLbl->setAlignment(Qt::AlignCenter);
    }
    if (loadinglbl) {
        loadinglbl->setText(this->title.value_or(QString()));
        loadinglbl->setAlignment(Qt::AlignCenter);
    }
    if (icon)
        icon->setImage(this->image.value_or(QIcon()));
    Accessibility::describeContainer(this, QAccessible::Pane, titleLbl);
    Accessibility::review(this);
}

void MeidaUploading::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The wait is told as well as shown: what is being sent, and that it takes a moment.
    QStringList words;
    for (const QLabel *label : {static_cast<QLabel *>(loadinglbl.data()), static_cast<QLabel *>(titleLbl.data()),
                                static_cast<QLabel *>(subtitleLbl.data())}) {
        if (label && !label->text().isEmpty())
            words.append(label->text());
    }
    Accessibility::announce(this, words.join(QStringLiteral(". ")));
}

} // namespace kelvo
