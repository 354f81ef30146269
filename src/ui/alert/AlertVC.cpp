// SPDX-License-Identifier: Apache-2.0
#include "ui/alert/AlertVC.h"

#include "ui/alert/AlertEvents.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Labels.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/theme/Color.h"
#include "ui/theme/ThemeManager.h"

#include "ui_AlertVC.h"

namespace kelvo {

AlertVC::AlertVC(const QString &title, const QString &message, const std::optional<Style> &preferredStyle)
    : caption(title), message(message), style(preferredStyle)
{
}

void AlertVC::add(const AlertAction &action)
{
    actions.append(action);
}

void AlertVC::loadView()
{
    Ui::AlertVC form;
    loadForm(form);
    stackVw = form.stackVw;
    cntView = form.cntView;
    titleLbl = form.titleLbl;
    msgLbl = form.msgLbl;
    icon = form.icon;
}

void AlertVC::awakeFromForm()
{
    MainVC::awakeFromForm();

    // Over the screen that shows it, dimmed.
    if (QWidget *root = viewIfLoaded()) {
        QPalette palette = root->palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 0, 110));
        root->setPalette(palette);
        root->setAutoFillBackground(true);
    }
    cntView->setCornerRadius(LayoutConstant::cornerRadius);
    cntView->setBackgroundColor(ThemeManager::sharedInstance().current()->backgroundColor());
    // A faint edge keeps the card apart from a screen of the same colour behind it.
    QColor edge = colorFrom(LayoutConstant::borderColor);
    edge.setAlphaF(0.5f);
    cntView->setBorder(edge, LayoutConstant::borderTickness);
    titleLbl->setAlignment(Qt::AlignCenter);
    // A server's words are shown as they are: markup in them stays characters.
    titleLbl->setTextFormat(Qt::PlainText);
    titleLbl->setText(caption.value_or(QString()));
    msgLbl->setAlignment(Qt::AlignCenter);
    msgLbl->setTextFormat(Qt::PlainText);
    msgLbl->setText(message.value_or(QString()));
    icon->setImage(style ? style->icon() : QIcon());
    icon->setVisible(!icon->image().isNull()); // no image, no room kept for it
}

void AlertVC::viewDidLoad()
{
    MainVC::viewDidLoad();
    recordAlertShown({message.value_or(QString()), caption.value_or(QString()),
                      actions.isEmpty() ? QString() : actions.first().title.value_or(QString())});
    for (const AlertAction &action : std::as_const(actions))
        stackVw->addArrangedSubview(new AlertActionButton(this, action));
}

QAbstractButton *AlertVC::escapeButton()
{
    const auto buttons = stackVw ? stackVw->findChildren<AlertActionButton *>() : QList<AlertActionButton *>();
    return buttons.size() == 1 ? buttons.first() : MainVC::escapeButton();
}

AlertActionButton::AlertActionButton(ViewController *parent, const AlertAction &action)
    : action(action), parentVC(parent)
{
    setTitle(action.title.value_or(QString()));
    // The name is for scripts; a screen reader reads the title.
    if (!action.name.isEmpty())
        setObjectName(action.name);
    const auto theme = ThemeManager::sharedInstance().current();
    setBackgroundColor(theme->alertButtonBgColor());
    // A clear title would leave the button blank (the dark theme's alert text colour): such a
    // theme's titles take its button text colour instead.
    const QColor titleColor = theme->alertButtonTextColor();
    setTitleColor(titleColor.alpha() == 0 ? theme->buttonTextColor() : titleColor);
    connect(this, &QAbstractButton::clicked, this, &AlertActionButton::touced);
}

void AlertActionButton::touced()
{
    if (!parentVC || parentVC->isBeingDismissed())
        return;
    parentVC->dismiss(true, [action = action.value_or(AlertAction())] { action.trigger(); });
}

} // namespace kelvo
