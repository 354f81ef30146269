// SPDX-License-Identifier: Apache-2.0
#include "ui/alert/DialogView.h"

#include "ui/alert/AlertEvents.h"

#include "ui/controls/CustomButton.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Labels.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/presentation/Accessibility.h"
#include "ui/presentation/Anchor.h"
#include "ui/presentation/FocusScope.h"
#include "ui/presentation/ViewExtensions.h"
#include "ui/theme/Font.h"

#include <QVBoxLayout>

namespace kelvo {

DialogView::DialogView(const std::optional<QString> &title, const std::optional<QString> &subtitle,
                       const std::optional<QIcon> &image, const std::optional<QString> &actionName,
                       std::function<void()> handler, QWidget *parent)
    : QWidget(parent), title(title), subtitle(subtitle), actionName(actionName), image(image),
      handler(std::move(handler))
{
    setAutoFillBackground(false);
    const int margin = int(LayoutConstant::defaultMargin);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2 * margin, margin, 2 * margin, margin);
    layout->setSpacing(margin);
    layout->addStretch(1);
    layout->addWidget(imgView(), 0, Qt::AlignHCenter);
    layout->addWidget(titleLbl());
    layout->addWidget(subtitleLbl());
    layout->addSpacing(margin);
    layout->addWidget(btn(), 0, Qt::AlignHCenter);
    layout->addStretch(1);

    imgView()->setImage(image.value_or(QIcon()));
    // A server's words are shown as they are: markup in them stays characters.
    titleLbl()->setTextFormat(Qt::PlainText);
    subtitleLbl()->setTextFormat(Qt::PlainText);
    titleLbl()->setText(title.value_or(QString()));
    subtitleLbl()->setText(subtitle.value_or(QString()));
    subtitleLbl()->setVisible(!subtitleLbl()->text().isEmpty());
    btn()->setTitle(actionName.value_or(QString()));
    connect(btn(), &QAbstractButton::clicked, this, &DialogView::tapAction);
    // While it shows, the keyboard stays on it (and on what is raised above it), and Escape is
    // its button: the dialog's one answer.
    FocusScope::markOverlay(this, btn());

    // Announced as a dialog, named by its text, when it appears.
    Accessibility::describeContainer(this, QAccessible::Dialog, titleLbl());
    Accessibility::review(this);
}

ImageView *DialogView::imgView()
{
    if (!m_imgView) {
        m_imgView = new ImageView(this);
        const int side = int(LayoutConstant::diaglogImageSize);
        m_imgView->setFixedSize(side, side);
    }
    return m_imgView;
}

TitleLabel *DialogView::titleLbl()
{
    if (!m_titleLbl) {
        m_titleLbl = new TitleLabel(this);
        m_titleLbl->setFont(withSize(m_titleLbl->font(), 20));
        m_titleLbl->setAlignment(Qt::AlignCenter);
        m_titleLbl->setWordWrap(true);
    }
    return m_titleLbl;
}

SubtitleLabel *DialogView::subtitleLbl()
{
    if (!m_subtitleLbl) {
        m_subtitleLbl = new SubtitleLabel(this);
        m_subtitleLbl->setFont(withSize(m_subtitleLbl->font(), 16));
        m_subtitleLbl->setAlignment(Qt::AlignCenter);
        m_subtitleLbl->setWordWrap(true);
    }
    return m_subtitleLbl;
}

CustomButton *DialogView::btn()
{
    if (!m_btn) {
        m_btn = new CustomButton(this);
        m_btn->setObjectName(QStringLiteral("dialogBtn"));
        m_btn->setFixedWidth(int(LayoutConstant::defaultButtonWidth)); // its height follows its text
    }
    return m_btn;
}

void DialogView::tapAction()
{
    // The handler ends or moves on the flow (a dismissal, a delegate call): a second run would
    // report twice.
    if (m_tapped)
        return;
    m_tapped = true;
    if (handler)
        handler();
}

DialogView *DialogView::show(QWidget *view, const std::optional<QIcon> &icon, const QString &text,
                             const std::optional<QString> &subtitle, const std::optional<QString> &actionName,
                             std::function<void()> handler)
{
    if (!view)
        return nullptr;
    auto *dialog = new DialogView(text, subtitle, icon, actionName, std::move(handler));
    recordAlertShown({text, subtitle.value_or(QString()), actionName.value_or(QString())});
    setTag(dialog, tag);
    anchor(dialog, view, AnchorPlacement::Edges);
    dialog->QWidget::show();
    dialog->raise();
    // The dialog's button takes the focus: Enter answers it, and a screen reader reads the dialog.
    dialog->btn()->setFocus(Qt::OtherFocusReason);
    return dialog;
}

void DialogView::hide(QWidget *view)
{
    auto *dialog = qobject_cast<DialogView *>(viewWithTag(view, tag));
    if (!dialog)
        return;
    dialog->QWidget::hide();
    dialog->setParent(nullptr);
    dialog->deleteLater();
}

} // namespace kelvo
