// SPDX-License-Identifier: Apache-2.0
#include "ui/alert/MeidaUploading.h"

#include "api/network/TransferProgress.h"
#include "i18n/LanguageManager.h"
#include "i18n/LocalizeStrings.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Labels.h"
#include "ui/forms/InterfaceFile.h"
#include "ui/presentation/Accessibility.h"
#include "ui/theme/ThemeManager.h"

#include "ui_MeidaUploading.h"

#include <utility>

namespace kelvo {

// A panel with no loading title and no image.
MeidaUploading::MeidaUploading(QWidget *parent) : MeidaUploading(std::nullopt, std::nullopt, parent) {}

MeidaUploading::MeidaUploading(const std::optional<QString> &title, const std::optional<QIcon> &image, QWidget *parent)
    : QWidget(parent), title(title), image(image)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ThemeManager::sharedInstance().current()->backgroundColor());
    setPalette(palette);
    setAutoFillBackground(true);

    Ui::MeidaUploading form;
    // The form builds its widgets into this panel; only the ones used later are kept, as guarded
    // pointers.
    fromNib(this, form);
    titleLbl = form.titleLbl;
    subtitleLbl = form.subtitleLbl;
    icon = form.icon;
    loadinglbl = form.loadinglbl;

    titleLbl->setText(LocalizeStrings::CommonStrings::mediaWaitingTitle());
    titleLbl->setAlignment(Qt::AlignCenter);
    subtitleLbl->setText(LocalizeStrings::CommonStrings::mediaWaitingMessage());
    subtitleLbl->setAlignment(Qt::AlignCenter);
    loadinglbl->setText(this->title.value_or(QString()));
    loadinglbl->setAlignment(Qt::AlignCenter);
    icon->setImage(this->image.value_or(QIcon()));
    // The progress lines go under the text, hidden until a transfer reports.
    int at = form.rootLayout->indexOf(subtitleLbl);
    // Both lines share the subtitle's parent, so they sit in the same container as the text above
    // them.
    for (auto [label, name] : {std::pair{&progressLbl, "progressLbl"}, std::pair{&slowLbl, "slowLbl"}}) {
        *label = new TextLabel(subtitleLbl->parentWidget());
        (*label)->setObjectName(QString::fromLatin1(name));
        (*label)->setup();
        (*label)->setFont(subtitleLbl->font());
        (*label)->setAlignment(Qt::AlignCenter);
        (*label)->setWordWrap(true);
        (*label)->hide();
        // The pre-increment puts progressLbl directly after the subtitle and slowLbl after
        // progressLbl. If the subtitle is not in rootLayout, indexOf gives -1, so both go at the
        // top.
        form.rootLayout->insertWidget(++at, *label);
    }
    // The timer is single-shot and is restarted at each movement, so it fires only after
    // slowAfterMs of no change.
    m_stall = new QTimer(this);
    m_stall->setSingleShot(true);
    m_stall->setInterval(slowAfterMs);
    connect(m_stall, &QTimer::timeout, this, &MeidaUploading::stalled);
    // Every panel follows the one shared transfer, whichever screen started it.
    connect(&TransferProgress::sharedInstance(), &TransferProgress::changed, this, &MeidaUploading::transferChanged);
    Accessibility::describeContainer(this, QAccessible::Pane, titleLbl);
    Accessibility::review(this);
}

void MeidaUploading::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The wait is told as well as shown: what is being sent, and that it takes a moment.
    QStringList words;
    // Labels that are gone or empty are skipped; texts "A", "B" and "C" are announced as "A. B.
    // C".
    for (const QLabel *label : {static_cast<QLabel *>(loadinglbl.data()), static_cast<QLabel *>(titleLbl.data()),
                                static_cast<QLabel *>(subtitleLbl.data())}) {
        if (label && !label->text().isEmpty())
            words.append(label->text());
    }
    Accessibility::announce(this, words.join(QStringLiteral(". ")));
    // Resetting both makes the next report count as movement, which restarts the stall timer, and
    // lets the quarters be announced again from the first.
    m_lastSent = -1;
    m_quarter = 0;
    // The current state is shown at once, without waiting for the next change signal.
    transferChanged();
}

void MeidaUploading::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden panel keeps no stall timer, so it never shows the slow line. On the next show, the
    // reset m_lastSent starts the timer again.
    m_stall->stop();
}

void MeidaUploading::transferChanged()
{
    const TransferProgress &progress = TransferProgress::sharedInstance();
    // Either label may already have been destroyed.
    if (!progressLbl || !slowLbl)
        return;
    // With no transfer, both lines go and the counters return to their starting values.
    if (!progress.isActive()) {
        progressLbl->hide();
        slowLbl->hide();
        m_stall->stop();
        m_lastSent = -1;
        m_quarter = 0;
        return;
    }
    // An unknown or zero total shows 0%. Integer division truncates: 2,999 of 12,000 sent gives
    // 24, and 3,000 gives 25.
    const int percent = progress.total() > 0 ? int(progress.sent() * 100 / progress.total()) : 0;
    // In the run's own digits: a Persian run shows and reads ۴۲, an English one 42.
    const QString text =
        LocalizeStrings::CommonStrings::uploadProgress().arg(LanguageManager::shared().appLocale().toString(percent));
    progressLbl->setText(text);
    progressLbl->show();
    // The first report after a reset always counts, since sent is never -1.
    if (progress.sent() != m_lastSent) {
        // Moving again: the slow line goes, and the wait for the next movement starts afresh.
        m_lastSent = progress.sent();
        slowLbl->hide();
        // The timer only runs while the panel is visible.
        if (isVisible())
            m_stall->start();
    }
    // Told politely at each quarter, not at every byte; what a reader finds meanwhile is the
    // last quarter told.
    if (const int quarter = percent / 25; quarter > m_quarter) {
        // Since quarter = percent / 25, going from 49% to 50% moves from quarter 1 to 2 and is
        // announced. A jump from 10% to 80% announces once, at quarter 3.
        m_quarter = quarter;
        progressLbl->setAccessibleName(text);
        if (isVisible())
            Accessibility::announce(this, text);
    } else if (progressLbl->accessibleName().isEmpty()) {
        // Before the first quarter is reached, the label still needs a name: the first report (7%,
        // say) gives it one, and later reports in the same quarter keep it.
        progressLbl->setAccessibleName(text);
    }
}

void MeidaUploading::stalled()
{
    // A transfer that ended after the timer started shows no slow line.
    if (!slowLbl || !TransferProgress::sharedInstance().isActive())
        return;
    slowLbl->setText(LocalizeStrings::CommonStrings::slowConnection());
    slowLbl->show();
    // The line stays until the next movement or the end of the transfer hides it.
    Accessibility::announce(this, slowLbl->text());
}

} // namespace kelvo
