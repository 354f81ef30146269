// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/SdkControls.h"

#include "capture/PreviewView.h"
#include "ui/controls/BaseTextField.h"
#include "ui/controls/CornerView.h"
#include "ui/controls/CustomButton.h"
#include "ui/controls/Labels.h"
#include "ui/controls/RecorderButton.h"
#include "ui/presentation/ImageView.h"
#include "ui/presentation/InterfaceFile.h"

namespace kelvo {

void registerSdkControls()
{
    // The labels, CustomButton and RecorderButton implement FormAwakable, so they redo their
    // set-up when InterfaceFile::finish wakes them after a form has applied its properties.
    InterfaceFile::registerClass<TitleLabel>(QStringLiteral("TitleLabel"));
    InterfaceFile::registerClass<SubtitleLabel>(QStringLiteral("SubtitleLabel"));
    InterfaceFile::registerClass<TextLabel>(QStringLiteral("TextLabel"));
    InterfaceFile::registerClass<CustomButton>(QStringLiteral("CustomButton"));
    InterfaceFile::registerClass<RecorderButton>(QStringLiteral("RecorderButton"));
    // NumericTextField has no header of its own here; it comes in through BaseTextField.h.
    InterfaceFile::registerClass<BaseTextField>(QStringLiteral("BaseTextField"));
    InterfaceFile::registerClass<NumericTextField>(QStringLiteral("NumericTextField"));
    // CornerView and BlurView share the CornerView.h header.
    InterfaceFile::registerClass<CornerView>(QStringLiteral("CornerView"));
    InterfaceFile::registerClass<BlurView>(QStringLiteral("BlurView"));
    InterfaceFile::registerClass<ImageView>(QStringLiteral("ImageView"));
    InterfaceFile::registerClass<StackView>(QStringLiteral("StackView"));
    InterfaceFile::registerClass<CardView>(QStringLiteral("CardView"));
    // PreviewView is the only control registered here from outside the ui tree, from the capture
    // code.
    InterfaceFile::registerClass<PreviewView>(QStringLiteral("PreviewView"));
}

} // namespace kelvo
