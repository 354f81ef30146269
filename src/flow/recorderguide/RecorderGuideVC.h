// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/base/MainVC.h"

#include <QPointer>

namespace kelvo {

class CustomButton;
class StackView;
class SubtitleLabel;
class TitleLabel;

// How to prepare for the face clip: a title, a subtitle, a guide line, the tips one per line and
// a button that goes on to the recorder.
class RecorderGuideVC : public MainVC {
    Q_OBJECT
public:
    explicit RecorderGuideVC(QObject *parent = nullptr);

    const QString bullet = QStringLiteral("•");

    QPointer<TitleLabel> titleLbl;
    QPointer<SubtitleLabel> subtitleLbl;
    QPointer<SubtitleLabel> noteLbl;
    QPointer<StackView> notesStack;
    QPointer<CustomButton> confirmBtn;

protected:
    void loadView() override;
    void awakeFromForm() override;

private:
    void confirm();
};

} // namespace kelvo
