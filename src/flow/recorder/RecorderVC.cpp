// SPDX-License-Identifier: Apache-2.0
#include "flow/recorder/RecorderVC.h"

#include "api/AppConfig.h"
#include "api/Error.h"
#include "capture/preview/PreviewView.h"
#include "capture/camera/SessionPreset.h"
#include "capture/encode/VideoRecorder.h"
#include "core/Log.h"
#include "core/MainQueue.h"
#include "flow/FlowScreen.h"
#include "flow/recorder/RecorderGuidance.h"
#include "i18n/LocalizeStrings.h"
#include "ui/alert/AlertVC.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/controls/Labels.h"
#include "ui/controls/RecorderButton.h"
#include "ui/presentation/Anchor.h"
#include "ui/presentation/Appearance.h"
#include "ui/presentation/ViewExtensions.h"
#include "ui/theme/Assest.h"
#include "ui/theme/ThemeManager.h"

#include "ui_RecorderVC.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace kelvo {

namespace {

constexpr double defaultRecordingTime = 5.0;
constexpr double defaultGuideSize = 14;

} // namespace

RecorderVC::RecorderVC(QObject *parent) : MainVC(parent)
{
    const auto config = AppConfig::sharedInstance().config();
    // Clamped by the record: a server's 10^9 seconds or 10^12 pixels never reach the button or the view.
    livenessRecordingTime = config ? config->recordingSeconds() : defaultRecordingTime;
    if (config)
        m_previewSize = config->previewPixels();
}

RecorderVC::~RecorderVC()
{
    // The clip shows the user's face: it does not outlive the screen that recorded it.
    if (outputFileURL)
        QFile::remove(outputFileURL->toLocalFile());
}

void RecorderVC::loadView()
{
    Ui::RecorderVC form;
    loadForm(form);
    previewView = form.previewView;
    startBtn = form.startBtn;
    guideLbl = form.guideLbl;
    titleLbl = form.titleLbl;
}

void RecorderVC::awakeFromForm()
{
    MainVC::awakeFromForm();
    flow::paintBackground(this);

    startBtn->setTitle(LocalizeStrings::Recordering::start());
    startBtn->setAccessibleName(startBtn->objectName());
    startBtn->countSeconds = livenessRecordingTime;
    const QPointer<RecorderVC> screen(this);
    startBtn->onStart = [screen] {
        if (!screen)
            return;
        screen->setStartAvailable(false);
        // A clip still waiting for the network alert's retry is given up: the new recording
        // takes its place, and the retry finds nothing to send.
        if (screen->outputFileURL) {
            QFile::remove(screen->outputFileURL->toLocalFile());
            screen->outputFileURL.reset();
        }
        // The clip lasts the configured time even when this thread is late to stop it.
        if (const auto output = screen->videoRecorder()->movieFileOutput())
            output->setMaxRecordedDuration(
                MediaTime{qint64(std::llround(screen->livenessRecordingTime * 1e6)), 1000000});
        screen->videoRecorder()->startRecording();
        // The guidance watches the face only while a recording really runs: a start that
        // failed records nothing, and its failure comes as a finished recording with an error.
        if (screen->m_guidance)
            screen->m_guidance->setRecording(screen->isRecording());
    };
    startBtn->onFinished = [screen] {
        if (!screen)
            return;
        // The button stays off while the clip is on its way: a second recording now would send
        // a second clip beside the first and delete the first one under its transfer. The
        // transfer's outcome gives it back (the error alert, or the liveness screen's return).
        if (screen->m_guidance)
            screen->m_guidance->setRecording(false);
        screen->videoRecorder()->stopRecording();
    };
    guideLbl->setText(LocalizeStrings::Recordering::guidance());
    setTextColor(guideLbl, Qt::black);
    guideLbl->setFont(
        withSize(ThemeManager::sharedInstance().currenFont()->normal(), fontSize(guideLbl, defaultGuideSize)));
    // Black text stays readable over the camera's picture and the dark theme on a light chip.
    QPalette palette = guideLbl->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255, 200));
    guideLbl->setPalette(palette);
    guideLbl->setAutoFillBackground(true);
    m_guidance = RecorderGuidance::create(previewView, this);
    if (m_guidance) {
        connect(m_guidance, &RecorderGuidance::startAllowedChanged, this,
                [this] { setStartAvailable(m_startAvailable); });
        connect(m_guidance, &RecorderGuidance::faceLost, this, &RecorderVC::abandonRecording);
        setStartAvailable(m_startAvailable);
    }
}

bool RecorderVC::isRecording() const
{
    const auto output = m_videoRecorder ? m_videoRecorder->movieFileOutput() : nullptr;
    return output && output->isRecording();
}

void RecorderVC::setStartAvailable(bool available)
{
    const bool attemptEnded = available && !m_startAvailable;
    m_startAvailable = available;
    // The start is the person's again: the guidance gives it back within its unlock time, whatever
    // the hint.
    if (attemptEnded && m_guidance)
        m_guidance->attemptEnded();
    if (startBtn)
        startBtn->setEnabled(available && (!m_guidance || m_guidance->startAllowed()));
}

void RecorderVC::abandonRecording()
{
    // The face left during the recording: the clip would only be refused, and spend one of the
    // person's attempts. It is stopped, deleted unseen, and the person may start again. Only a
    // recording that runs has a clip to discard: a mark left with none would take the next one,
    // and a clip already finished goes its way.
    if (!isRecording())
        return;
    m_discardClip = true;
    videoRecorder()->stopRecording();
    if (startBtn)
        startBtn->cancel();
    setStartAvailable(true);
}

void RecorderVC::viewDidLoad()
{
    MainVC::viewDidLoad();
    videoRecorder()->startPreview();
    if (m_guidance)
        m_guidance->start(videoRecorder());
}

void RecorderVC::viewDidLayoutSubviews()
{
    MainVC::viewDidLayoutSubviews();
    QWidget *root = viewIfLoaded();
    if (!root || !previewView)
        return;
    // The preview keeps its place; the configuration gives its size, else it covers the screen.
    previewView->setGeometry(m_previewSize ? QRect(previewView->pos(), *m_previewSize) : root->rect());
    previewView->lower();
    VideoPreviewLayer *layer = videoRecorder()->previewLayer();
    if (layer && layer->parentWidget() != previewView)
        previewView->addSublayer(layer);
    if (layer)
        layer->setGeometry(root->rect());
    if (m_guidance && layer) {
        // The layer covers the screen, but only the part of it inside the preview view (and the
        // screen) shows: the oval goes there.
        const QRect screen(previewView->mapFrom(root, QPoint(0, 0)), root->size());
        // The hint keeps off the way out, which lies over the preview's top.
        QList<QRect> keepClear;
        if (QWidget *close = closeBtn(); close && !close->isHidden())
            keepClear << QRect(previewView->mapFrom(root, close->mapTo(root, QPoint(0, 0))), close->size());
        m_guidance->setGeometry(layer->geometry(), previewView->rect() & screen, keepClear);
    }
}

VideoRecorder *RecorderVC::videoRecorder()
{
    if (!m_videoRecorder) {
        const auto config = AppConfig::sharedInstance().config();
        const SessionPreset quality = config ? getCameraQuality(config->previewSize) : SessionPreset::medium;
        m_videoRecorder = new VideoRecorder(CaptureDevicePosition::front, quality, this);
        m_videoRecorder->setDelegate(this);
    }
    return m_videoRecorder;
}

MeidaUploading *RecorderVC::loadingContainerVw()
{
    if (!m_loadingContainerVw)
        m_loadingContainerVw =
            flow::uploadPanel(this, LocalizeStrings::Recordering::videoUploading(), Assest::manIcon());
    return m_loadingContainerVw;
}

void RecorderVC::startLoading()
{
    kelvo::show(loadingContainerVw(), showDuration);
    loadingContainerVw()->raise();
    closeBtn()->raise(); // leaving stays possible while the clip travels
}

void RecorderVC::stopLoading()
{
    kelvo::hide(loadingContainerVw(), hideDuration);
}

void RecorderVC::checkLivness()
{
    // The clip has reached the server: the user's face is no longer needed on this device. A
    // retry of the network alert only comes before this point.
    if (outputFileURL) {
        QFile::remove(outputFileURL->toLocalFile());
        outputFileURL.reset();
    }
    if (!viewToPresnter)
        return;
    viewToPresnter->next([screen = QPointer<RecorderVC>(this)] {
        if (screen)
            screen->setStartAvailable(true);
    });
}

void RecorderVC::show(const Error &error)
{
    AuthenticatorListener::sharedInstance().shown(error);
    setStartAvailable(true);
    auto *alert =
        new AlertVC(LocalizeStrings::CommonStrings::alertTitle(), error.localizedDescription(), Style::info());
    AlertAction ok(LocalizeStrings::CommonStrings::ok(), this, [this] { videoRecorder()->startPreview(); });
    ok.name = QStringLiteral("okBtn");
    alert->add(ok);
    alert->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    alert->setModalTransitionStyle(ModalTransitionStyle::coverVertical);
    present(alert, true);
}

void RecorderVC::showNetworkConnectionError()
{
    // No transfer runs while this alert shows (none could start offline): the person may record
    // anew instead. The retry sends the clip already recorded, and the start is off again while
    // that clip travels.
    setStartAvailable(true);
    flow::presentNetworkAlert(this, [this] {
        // The person may have recorded anew meanwhile (the start was theirs while no transfer
        // ran): that clip goes out when its recording ends, and the old one is gone.
        if (!outputFileURL || (startBtn && startBtn->isCounting()))
            return;
        setStartAvailable(false);
        if (viewToPresnter)
            viewToPresnter->send(*outputFileURL);
    });
}

void RecorderVC::fileOutput(MovieFileOutput *output, const QUrl &didFinishRecordingTo,
                            const QList<CaptureConnection *> &from, const std::optional<Error> &error)
{
    Q_UNUSED(output)
    Q_UNUSED(from)
    // Whatever its outcome, this recording runs no more.
    if (m_guidance && !isRecording())
        m_guidance->setRecording(false);
    if (m_discardClip) {
        // A recording called off for a lost face: nothing of it is kept or sent.
        m_discardClip = false;
        QFile::remove(didFinishRecordingTo.toLocalFile());
        return;
    }
    consoleLine(QStringLiteral("Video file Size :: ") + fileSizeText(didFinishRecordingTo));
    if (!error)
        AuthenticatorListener::sharedInstance().cameraFailure.reset(); // the camera works again
    // Only the newest clip is kept: the user's face is no longer needed in the ones before.
    if (outputFileURL && *outputFileURL != didFinishRecordingTo)
        QFile::remove(outputFileURL->toLocalFile());
    outputFileURL = didFinishRecordingTo;
    // A recording that failed with something on disk still goes out (the server judges it); one
    // that left no file at all (no camera, no temporary directory) has nothing to send, and its
    // own error says why better than the transfer of a missing file would.
    if (error && !QFileInfo::exists(didFinishRecordingTo.toLocalFile())) {
        outputFileURL.reset();
        // A recording that never started has nothing for the countdown to end: left running, its
        // end would stop the camera again and report the same failure a second time.
        if (startBtn && startBtn->isCounting())
            startBtn->cancel();
        show(*error);
        return;
    }
    MainQueue::post(this, [this, url = didFinishRecordingTo] {
        if (viewToPresnter)
            viewToPresnter->send(url);
    });
}

QString RecorderVC::fileSizeText(const QUrl &fileUrl)
{
    const QFileInfo file(fileUrl.toLocalFile());
    qint64 size = 0;
    if (file.exists())
        size = file.size();
    else
        consoleLine(QStringLiteral("FileAttribute error: no file at ") + file.filePath());
    // Decimal units, as a file manager counts them.
    return QLocale::c().formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
}

} // namespace kelvo
