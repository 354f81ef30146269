// SPDX-License-Identifier: Apache-2.0
#include "flow/recorderguide/RecorderGuideVC.h"

#include "flow/FlowScreen.h"
#include "flow/recorder/RecorderRouter.h"
#include "flow/recorder/RecorderVC.h"
#include "i18n/LocalizeStrings.h"
#include "ui/controls/CustomButton.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Labels.h"

#include "ui_RecorderGuideVC.h"

#include <QBoxLayout>

namespace kelvo {

RecorderGuideVC::RecorderGuideVC(QObject *parent) : MainVC(parent) {}

void RecorderGuideVC::loadView()
{
    Ui::RecorderGuideVC form;
    // loadForm builds the form's widgets; the QPointer fields copied below are what awakeFromForm
    // dereferences, and each reads null if its widget is deleted.
    loadForm(form);
    titleLbl = form.titleLbl;
    subtitleLbl = form.subtitleLbl;
    noteLbl = form.noteLbl;
    notesStack = form.notesStack;
    confirmBtn = form.confirmBtn;
}

void RecorderGuideVC::awakeFromForm()
{
    MainVC::awakeFromForm();

    flow::paintBackground(this);
    titleLbl->setText(LocalizeStrings::Capture::title());
    subtitleLbl->setText(LocalizeStrings::Capture::subtitle());
    noteLbl->setText(LocalizeStrings::Capture::guideLine());
    // The stack centres what it arranges; the tips take its whole width so that they wrap
    // at its edge and line up at the reading side.
    auto *layout = static_cast<QBoxLayout *>(notesStack->layout());
    for (const QString &note : LocalizeStrings::Capture::notes()) {
        auto *label = new TextLabel(notesStack);
        // Each tip becomes its own wrapping label, prefixed by the bullet and two spaces: a note
        // "x" is shown as "•  x".
        label->setText(bullet + QStringLiteral("  ") + note);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    // The trailing blank widget has stretch 1 and the labels none, so it takes any spare height
    // and the tips stay packed together at the start of the stack.
    layout->addWidget(new QWidget(notesStack), 1);
    confirmBtn->setTitle(LocalizeStrings::CommonStrings::keepGoing());
    // The button's accessible name is its object name from the form.
    confirmBtn->setAccessibleName(confirmBtn->objectName());
    connect(confirmBtn, &QAbstractButton::clicked, this, &RecorderGuideVC::confirm);
}

void RecorderGuideVC::confirm()
{
    // The recorder module is presented over this screen, animated; this screen is not dismissed
    // first.
    present(RecorderRouter::createModule(), true);
}

} // namespace kelvo
