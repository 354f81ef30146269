// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/FlowScreen.h"
#include "flow/signature/SignatureContracts.h"
#include "ui/base/MainVC.h"

#include <QImage>
#include <QPointer>

#include <memory>

namespace kelvo {

class CustomButton;
class ImagePickerController;
class MeidaUploading;
class SubtitleLabel;
class TitleLabel;

// The signature screen: sign on white paper, photograph it, and the photo is uploaded.
class SignatureVC final : public MainVC, public SignaturePTV {
    Q_OBJECT
public:
    explicit SignatureVC(QObject *parent = nullptr);
    ~SignatureVC() override;

    std::shared_ptr<SignatureVTP> viewToPresnter;

    QPointer<TitleLabel> titleLbl;
    QPointer<SubtitleLabel> subtitleLbl;
    QPointer<CustomButton> confirmBtn;

    // The upload panel over the screen (tag 2000), created hidden on first use.
    MeidaUploading *loadingContainerVw();

    void show(const Error &error) override;
    void stopLoading() override;
    void startLoading() override;
    void openCam() override;
    void showNetworkConnectionError() override;

    void confirm();

    // The photo bound, in units of 1024 bytes.
    static constexpr int photoSizeLimitKb = 1024;
    static constexpr int loadingPanelTag = flow::uploadPanelTag;
    static constexpr double loadingAnimationDuration = 0.3;

protected:
    void loadView() override;
    void awakeFromForm() override;
    void viewWillDisappear(bool animated) override;

private:
    // The picker's photo: compressed on a worker thread, then handed to the presenter.
    void imagePickerDidFinish(ImagePickerController *picker, const QImage &originalImage);
    void send(const QByteArray &data);

    QPointer<MeidaUploading> m_loadingContainerVw;
};

} // namespace kelvo
