// SPDX-License-Identifier: Apache-2.0
#include "flow/signature/SignatureVC.h"

#include "api/Error.h"
#include "flow/FlowScreen.h"
#include "flow/signature/ImagePickerController.h"
#include "i18n/Localized.h"
#include "i18n/LocalizeStrings.h"
#include "media/ImageCompression.h"
#include "ui/alert/AlertVC.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/controls/CustomButton.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Labels.h"
#include "ui/presentation/ViewExtensions.h"
#include "ui/theme/Assest.h"

#include "ui_SignatureVC.h"

#include <QFutureWatcher>
#include <QtConcurrentRun>

namespace kelvo {

namespace {

// Shown when the camera gave no picture or the picture could not be encoded: there is nothing
// to upload, and the user may take the photo again.
const char *const photoNotUsableKey = "SIGNATURE_PHOTO_NOT_USABLE";

void presentAlert(ViewController *from, AlertVC *alert)
{
    alert->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    alert->setModalTransitionStyle(ModalTransitionStyle::coverVertical);
    from->present(alert, true);
}

} // namespace

SignatureVC::SignatureVC(QObject *parent) : MainVC(parent) {}

SignatureVC::~SignatureVC() = default;

void SignatureVC::loadView()
{
    Ui::SignatureVC form;
    loadForm(form);
    titleLbl = form.titleLbl;
    subtitleLbl = form.subtitleLbl;
    confirmBtn = form.confirmBtn;
    form.signatureImg->setImage(Assest::signatureIcon());
}

void SignatureVC::awakeFromForm()
{
    MainVC::awakeFromForm();

    flow::paintBackground(this);
    titleLbl->setText(LocalizeStrings::Signature::title());
    subtitleLbl->setText(LocalizeStrings::Signature::subtitle());
    confirmBtn->setTitle(LocalizeStrings::CommonStrings::keepGoing());
    confirmBtn->setAccessibleName(confirmBtn->objectName());
    connect(confirmBtn, &QAbstractButton::clicked, this, &SignatureVC::confirm);
}

void SignatureVC::viewWillDisappear(bool animated)
{
    MainVC::viewWillDisappear(animated);
    // Only a run's end takes this screen away: an upload still running is dropped with its
    // presenter.
    viewToPresnter.reset();
}

MeidaUploading *SignatureVC::loadingContainerVw()
{
    if (!m_loadingContainerVw)
        m_loadingContainerVw =
            flow::uploadPanel(this, LocalizeStrings::Signature::waitinggTitle(), Assest::signatureIcon());
    return m_loadingContainerVw;
}

void SignatureVC::confirm()
{
    if (viewToPresnter)
        viewToPresnter->confirm();
}

void SignatureVC::openCam()
{
    if (!ImagePickerController::isSourceTypeAvailable()) {
        show(
            Error(CustomError(LocalizeStrings::CommonStrings::cameraIsNotAvailable()), Error::Code::CameraUnavailable));
        return;
    }
    auto *picker = new ImagePickerController;
    picker->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    picker->didFinishPickingMedia = [screen = QPointer<SignatureVC>(this)](ImagePickerController *picker,
                                                                           const QImage &originalImage) {
        if (screen)
            screen->imagePickerDidFinish(picker, originalImage);
    };
    present(picker, true);
}

void SignatureVC::imagePickerDidFinish(ImagePickerController *picker, const QImage &originalImage)
{
    picker->dismiss(false);
    if (!originalImage.isNull())
        AuthenticatorListener::sharedInstance().cameraFailure.reset(); // a camera works again
    // From the photo until its upload has ended, continue waits: a second tap would open a second
    // picker, and the first upload's outcome could be lost.
    if (confirmBtn)
        confirmBtn->setEnabled(originalImage.isNull());
    if (originalImage.isNull()) {
        show(Error(CustomError(localized(QString::fromLatin1(photoNotUsableKey)))));
        return;
    }
    // Encoding a camera photo takes longer than a frame: off the GUI thread, back on the main
    // queue. The watcher is this screen's: a screen that has gone by then gets nothing.
    auto *encoding = new QFutureWatcher<QByteArray>(this);
    QObject::connect(encoding, &QFutureWatcherBase::finished, this, [this, encoding] {
        encoding->deleteLater();
        const QByteArray data = encoding->result();
        if (data.isEmpty())
            show(Error(CustomError(localized(QString::fromLatin1(photoNotUsableKey)))));
        else
            send(data);
    });
    encoding->setFuture(QtConcurrent::run([originalImage] { return compressTo(originalImage, photoSizeLimitKb); }));
}

void SignatureVC::send(const QByteArray &data)
{
    if (viewToPresnter)
        viewToPresnter->send(data);
}

void SignatureVC::startLoading()
{
    kelvo::show(loadingContainerVw(), loadingAnimationDuration);
    loadingContainerVw()->raise();
    closeBtn()->raise(); // leaving stays possible while the photo travels, however slowly
}

void SignatureVC::stopLoading()
{
    kelvo::hide(loadingContainerVw(), loadingAnimationDuration);
    if (confirmBtn)
        confirmBtn->setEnabled(true);
}

void SignatureVC::show(const Error &error)
{
    AuthenticatorListener::sharedInstance().shown(error);
    if (confirmBtn)
        confirmBtn->setEnabled(true); // the photo went nowhere: it may be taken again
    auto *alert =
        new AlertVC(LocalizeStrings::CommonStrings::alertTitle(), error.localizedDescription(), Style::info());
    AlertAction ok(LocalizeStrings::CommonStrings::ok());
    ok.name = QStringLiteral("okBtn");
    alert->add(ok);
    presentAlert(this, alert);
}

void SignatureVC::showNetworkConnectionError()
{
    if (confirmBtn)
        confirmBtn->setEnabled(true);
    auto *alert = new AlertVC(LocalizeStrings::CommonStrings::alertTitle(),
                              LocalizeStrings::CommonStrings::networkConnectionError(),
                              Style::custom(Assest::wifidisconnected()));
    AlertAction retry(LocalizeStrings::CommonStrings::retryAgain());
    retry.name = QStringLiteral("retryBtn");
    alert->add(retry);
    presentAlert(this, alert);
}

} // namespace kelvo
