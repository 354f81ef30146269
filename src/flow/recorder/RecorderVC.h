// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/encode/FileOutputRecordingDelegate.h"
#include "flow/recorder/RecorderContracts.h"
#include "flow/recorder/RecorderGuidance.h"
#include "ui/base/MainVC.h"

#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class QLabel;

namespace kelvo {

class MeidaUploading;
class PreviewView;
class RecorderButton;

class TitleLabel;
class VideoRecorder;

// The recorder screen: the front camera's preview and a start button that records a clip of
// the configured length; the finished clip goes to the presenter, which sends it.
class RecorderVC final : public MainVC, public RecorderPTV, public FileOutputRecordingDelegate {
    Q_OBJECT
public:
    explicit RecorderVC(QObject *parent = nullptr);
    ~RecorderVC() override;

    std::shared_ptr<RecorderVTP> viewToPresnter;
    // Seconds: the configured recording time, else 5.
    double livenessRecordingTime;
    // The last finished recording.
    std::optional<QUrl> outputFileURL;

    QPointer<PreviewView> previewView;
    QPointer<RecorderButton> startBtn;
    QPointer<QLabel> guideLbl;
    QPointer<TitleLabel> titleLbl;

    // The upload panel (tag 2000), created hidden on first use and anchored over the screen.
    MeidaUploading *loadingContainerVw();
    // The front camera, created on first use with the configured quality; the screen is its
    // delegate.
    VideoRecorder *videoRecorder();

    void show(const Error &error) override;
    void stopLoading() override;
    void startLoading() override;
    void checkLivness() override;
    void showNetworkConnectionError() override;

    void fileOutput(MovieFileOutput *output, const QUrl &didFinishRecordingTo, const QList<CaptureConnection *> &from,
                    const std::optional<Error> &error) override;

    // The size text of the console line: the file's size as a byte count ("0 bytes" when it
    // cannot be read).
    static QString fileSizeText(const QUrl &fileUrl);

    // The panel's fades, in seconds.
    static constexpr double showDuration = 0.0;
    static constexpr double hideDuration = 2.0;

    // The capture guidance (oval, hints, a start that waits for the face); none when it is off.
    RecorderGuidance *guidance() const { return m_guidance; }

protected:
    void loadView() override;
    void awakeFromForm() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    // The preview's size from the configuration; none keeps the interface file's (the whole
    // screen).
    std::optional<QSize> m_previewSize;
    QPointer<MeidaUploading> m_loadingContainerVw;
    QPointer<VideoRecorder> m_videoRecorder;
    QPointer<RecorderGuidance> m_guidance;
    // Whether the screen itself would let the person start (no clip running or in transit);
    // the guidance may still hold the start back.
    bool m_startAvailable = true;
    // The running recording was called off: its clip is deleted, never sent.
    bool m_discardClip = false;

    void setStartAvailable(bool available);
    void abandonRecording();
    // Whether the camera records a clip now.
    bool isRecording() const;
};

} // namespace kelvo
