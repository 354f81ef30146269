// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"

#include "api/network/NetworkReachabilityManager.h"
#include "api/services/SignatureService.h"
#include "capture/camera/PhotoCapture.h"
#include "flow/signature/SignatureInteractor.h"
#include "flow/signature/SignatureVC.h"
#include "i18n/Localized.h"
#include "i18n/LocalizeStrings.h"
#include "ui/controls/CustomButton.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/presentation/ViewExtensions.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace kelvo::test {
namespace {

using namespace LocalizeStrings;

// Fixture for the signature step: each test starts with the virtual camera and can switch sources
// with useCamera, script the server's upload reply, count the uploads that reached the server and
// drive the picker through takePhoto.
class Signature : public FlowTest {
protected:
    // The base SetUp runs first, so the virtual camera is chosen before any test body starts a
    // run.
    void SetUp() override
    {
        FlowTest::SetUp();
        useCamera("virtual");
    }
    void TearDown() override
    {
        FlowTest::TearDown();
        // Cleared after the base TearDown, so a test that switched to "qt" leaves no camera choice
        // behind for the next test in the process.
        qunsetenv(CaptureChoice);
    }

    // Environment variable the capture code reads for its source; these tests set it to "virtual"
    // or "qt".
    static constexpr const char *CaptureChoice = "KELVO_CAMERA";
    static void useCamera(const char *choice) { qputenv(CaptureChoice, choice); }

    // Must be called before the run reaches the upload. In SignatureAnswer the second upload goes
    // on to the guide, so the scripted reply does not answer it again.
    void scriptUpload(int status, const QByteArray &body)
    {
        devserver::ScriptedReply reply;
        reply.path = QStringLiteral("/file/uploadSignature");
        reply.status = status;
        reply.body = body;
        server().settings().scenarios.scripted.append(reply);
    }
    // Every request the development server recorded on the upload path, in order, including those
    // answered by a scripted reply.
    QList<devserver::RequestRecord> uploads() { return server().requestsTo(QStringLiteral("/file/uploadSignature")); }

    // Continue, then the shutter once the camera has a picture; true when the picker took it.
    bool takePhoto()
    {
        // False when continue could not be clicked, so no picker was opened.
        if (!click(QStringLiteral("confirmBtn")))
            return false;
        return waitUntil(
            [&] {
                // Done as soon as anything but the picker is on top: an alert, the guide or the
                // signature screen. True therefore means the picker left, not that the upload
                // succeeded.
                if (topScreenType() != QLatin1String("ImagePickerController"))
                    return true;
                // The shutter may still be sliding in or waiting for a frame, so each poll waits
                // up to 200 ms for it and clicks again until the picker leaves or 15 s pass.
                if (QWidget *shutter = waitForWidget(QStringLiteral("shutterBtn"), 200ms))
                    QTest::mouseClick(shutter, Qt::LeftButton);
                return false;
            },
            15s);
    }

    // Null when no widget named SignatureVC is under the host; with several, the first found is
    // used.
    SignatureVC *signatureScreen()
    {
        const auto views = host->findChildren<QWidget *>(QStringLiteral("SignatureVC"));
        return views.isEmpty() ? nullptr : qobject_cast<SignatureVC *>(ViewController::owning(views.first()));
    }
};

TEST_F(Signature, ThePhotoIsUploadedAsAJpegUnderTheBoundAndTheGuideFollows)
{
    // An 800 ms delay holds the upload open long enough to observe the disabled button and the
    // panel before the reply.
    server().settings().scenarios.delaysMs[QStringLiteral("/file/uploadSignature")] = 800;
    registerAndReachSignature();
    ASSERT_TRUE(takePhoto());
    // From the photo to the upload's end continue is off: a second tap would open a second picker.
    ASSERT_TRUE(signatureScreen() && signatureScreen()->confirmBtn);
    EXPECT_FALSE(signatureScreen()->confirmBtn->isEnabled());
    // The upload panel covers the screen while the photo travels.
    ASSERT_TRUE(waitUntil([&] {
        // Looked up by tag on each poll, because the panel may appear only after the photo has
        // been encoded.
        QWidget *panel =
            signatureScreen() ? viewWithTag(signatureScreen()->view(), SignatureVC::loadingPanelTag) : nullptr;
        return panel && panel->isVisible() && qobject_cast<MeidaUploading *>(panel);
    }));
    EXPECT_FALSE(signatureScreen()->confirmBtn->isEnabled());
    // Reaching the recorder guide means the upload was accepted.
    ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("RecorderGuideVC"); }, 15s));

    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().status, 200);
    const QByteArray body = sent.first().body;
    EXPECT_TRUE(body.contains("filename=\"file.jpg\""));
    EXPECT_TRUE(body.contains("Content-Type: image/jpeg"));
    // The bytes FF D8 FF start a JPEG file.
    EXPECT_TRUE(body.contains(QByteArray("\xFF\xD8\xFF", 3))); // a JPEG
    // 1 MiB for the image plus 1024 bytes for the multipart part's headers.
    EXPECT_LT(body.size(), 1024 * 1024 + 1024);                // the photo below 1024 KB, plus the part's head
    // The delegate is told nothing: the run goes on past the signature.
    EXPECT_TRUE(delegate->calls.isEmpty());
}

// An upload answered with anything but 200: the answer is shown, and the photo can be taken again.
struct AnswerRow {
    // Used as the test's name and as its printed form.
    const char *name;
    int status;
    QByteArray body;
    // A function rather than a string, so the expected text is computed when the test runs, not
    // when the static array is initialised.
    std::function<QString()> text;
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo(const AnswerRow &row, std::ostream *os)
{
    *os << row.name;
}

class SignatureAnswer : public Signature, public ::testing::WithParamInterface<AnswerRow> {};

// The last two rows are answered with HTTP 200 and still end in an alert. A body without "status"
// shows its message, and a body that is not JSON shows the unknown-error text.
const AnswerRow answerRows[] = {
    {"Status201WithAMessage", 201, R"({"status": 201, "message": "The signature is not readable."})",
     [] { return QStringLiteral("The signature is not readable."); }},
    {"Status202WithoutAMessage", 202, R"({"status": 202, "error": "Accepted"})",
     [] { return CommonStrings::unknownError(); }},
    {"NoStatus", 200, R"({"message": "stored"})", [] { return QStringLiteral("stored"); }},
    {"NotJson", 200, "done", [] { return CommonStrings::unknownError(); }},
};

TEST_P(SignatureAnswer, OtherThan200IsShownAndThePhotoCanBeTakenAgain)
{
    const AnswerRow &test = GetParam();
    scriptUpload(test.status, test.body);
    registerAndReachSignature();
    ASSERT_TRUE(takePhoto());
    ASSERT_TRUE(waitForWidget(QStringLiteral("okBtn")));
    EXPECT_EQ(textOf(QStringLiteral("titleLbl")), CommonStrings::alertTitle());
    EXPECT_EQ(textOf(QStringLiteral("msgLbl")), test.text());
    // By the time the alert shows, the upload panel is hidden or on its way out.
    EXPECT_TRUE(isHiding(viewWithTag(signatureScreen()->view(), SignatureVC::loadingPanelTag))
                || viewWithTag(signatureScreen()->view(), SignatureVC::loadingPanelTag)->isHidden());
    ASSERT_TRUE(click(QStringLiteral("okBtn")));
    // Back on the instructions, able to try again; the host heard nothing.
    ASSERT_TRUE(takePhoto());
    ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("RecorderGuideVC"); }, 15s));
    EXPECT_EQ(uploads().size(), 2);
    EXPECT_TRUE(delegate->calls.isEmpty());
}

// Each instance is named after its row, for example
// EachAnswer/SignatureAnswer.OtherThan200IsShownAndThePhotoCanBeTakenAgain/NotJson.
INSTANTIATE_TEST_SUITE_P(EachAnswer, SignatureAnswer, ::testing::ValuesIn(answerRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Signature, OfflineTheNetworkAlertComesAtOnceAndNothingIsSent)
{
    registerAndReachSignature();
    // Set only after the signature screen is reached, so registration itself went through online.
    NetworkReachabilityManager::simulateReachable(false);
    ASSERT_TRUE(takePhoto());
    // Timed from the photo: an alert within 1.5 s shows the SDK did not wait on a request timing
    // out.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitForWidget(QStringLiteral("retryBtn")));
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(textOf(QStringLiteral("msgLbl")), CommonStrings::networkConnectionError());
    EXPECT_TRUE(uploads().isEmpty());
    // Retry leads back to the signature screen, where continue is offered again.
    ASSERT_TRUE(click(QStringLiteral("retryBtn")));
    EXPECT_TRUE(waitForWidget(QStringLiteral("confirmBtn")));
    EXPECT_TRUE(delegate->calls.isEmpty());
}

TEST_F(Signature, CancellingThePickerLeavesTheScreenAsItWas)
{
    registerAndReachSignature();
    ASSERT_TRUE(click(QStringLiteral("confirmBtn")));
    ASSERT_TRUE(click(QStringLiteral("cancelBtn")));
    ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("SignatureVC"); }));
    EXPECT_TRUE(waitForWidget(QStringLiteral("confirmBtn")));
    // Leaves time for a late upload to reach the server before checking that none was sent.
    spin(300ms);
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_TRUE(delegate->calls.isEmpty());
}

TEST_F(Signature, WithoutACameraContinueShowsTheInfoAlert)
{
    useCamera("qt"); // real cameras only, and this machine has none
    // "qt" uses real devices only, so the test needs a machine without one.
    if (PhotoCapture::isSourceTypeAvailable())
        GTEST_SKIP() << "this machine has a camera";
    registerAndReachSignature();
    ASSERT_TRUE(click(QStringLiteral("confirmBtn")));
    ASSERT_TRUE(waitForWidget(QStringLiteral("okBtn")));
    EXPECT_EQ(textOf(QStringLiteral("msgLbl")), CommonStrings::cameraIsNotAvailable());
    EXPECT_EQ(topScreenType(), QStringLiteral("AlertVC"));
    ASSERT_TRUE(click(QStringLiteral("okBtn")));
    EXPECT_TRUE(waitForWidget(QStringLiteral("confirmBtn")));
}

// Leaving after the camera could not be used is that failure, for the host's program to read;
// once a camera gave a photo, leaving is a cancel again.
class LeavingWithoutACamera : public Signature, public ::testing::WithParamInterface<bool> {};

TEST_P(LeavingWithoutACamera, IsTheCameraFailureUntilACameraWorks)
{
    const bool cameraComesBack = GetParam();
    useCamera("qt");
    if (PhotoCapture::isSourceTypeAvailable())
        GTEST_SKIP() << "this machine has a camera";
    registerAndReachSignature();
    ASSERT_TRUE(click(QStringLiteral("confirmBtn")));
    ASSERT_TRUE(click(QStringLiteral("okBtn")));
    // Waiting for the signature screen ensures the next continue is not pressed while the alert is
    // still leaving.
    ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("SignatureVC"); })); // the alert has gone
    if (cameraComesBack) {
        // The test relies on the capture choice being read again at the next press of continue, so
        // the next picker works.
        useCamera("virtual");
        ASSERT_TRUE(takePhoto());
        ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("RecorderGuideVC"); }, 15s));
    }
    ASSERT_TRUE(click(QStringLiteral("closeBtn")));
    waitForExit();
    if (cameraComesBack) {
        expectOneExit(QStringLiteral("cancel"));
    } else {
        expectOneExit(QStringLiteral("fail"), CommonStrings::cameraIsNotAvailable());
        ASSERT_FALSE(delegate->calls.isEmpty());
        // The failure reaches the host with the CameraUnavailable code as well as its text.
        EXPECT_EQ(codeName(delegate->calls.first().code), QStringLiteral("CameraUnavailable"));
    }
}

INSTANTIATE_TEST_SUITE_P(Both, LeavingWithoutACamera, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "ACameraComesBack" : "NoCamera"); });

TEST_F(Signature, APhotoWithoutAnImageIsReportedAndNothingIsSent)
{
    registerAndReachSignature();
    ASSERT_TRUE(click(QStringLiteral("confirmBtn")));
    auto *picker = waitFor<PhotoCapture>(QStringLiteral("PhotoCapture"));
    ASSERT_TRUE(picker);
    // An empty QImage is handed straight to the picker, without the shutter, as if the camera
    // returned no picture.
    picker->didFinishPickingMedia(QImage()); // the camera handed over nothing
    ASSERT_TRUE(waitForWidget(QStringLiteral("okBtn")));
    EXPECT_EQ(textOf(QStringLiteral("msgLbl")), localized(QStringLiteral("SIGNATURE_PHOTO_NOT_USABLE")));
    // Shows the key has a translation, since localized() would otherwise return the key itself.
    EXPECT_NE(textOf(QStringLiteral("msgLbl")), QStringLiteral("SIGNATURE_PHOTO_NOT_USABLE")); // translated
    ASSERT_TRUE(click(QStringLiteral("okBtn")));
    EXPECT_TRUE(waitForWidget(QStringLiteral("confirmBtn")));
    EXPECT_TRUE(uploads().isEmpty());
}

TEST_F(Signature, TheUploadUsesTheNormalTimeOutsOfTheServerConfiguration)
{
    // The normal and upload sets differ in every value, so the assertion shows which set the
    // signature service took.
    server().settings().config[QStringLiteral("httpTimeOutConfig")] = QJsonObject{
        {"normalTimeOut", QJsonObject{{"connect", 11}, {"read", 12}, {"write", 13}}},
        {"uploadTimeOut", QJsonObject{{"connect", 99}, {"read", 99}, {"write", 99}}},
    };
    registerAndReachSignature();
    // The interactor is reached through the screen's presenter; the cast yields null if it is not
    // a SignatureInteractor.
    auto interactor = std::dynamic_pointer_cast<SignatureInteractor>(signatureScreen()->viewToPresnter->interactor());
    ASSERT_TRUE(interactor);
    EXPECT_EQ(interactor->service().timeoutConfig(), (TimeoutConfig{11, 12, 13}));
}

TEST_F(Signature, TheCloseButtonOfItsAlertEndsTheRunAsACancel)
{
    scriptUpload(201, R"({"status": 201, "message": "Try again."})");
    registerAndReachSignature();
    ASSERT_TRUE(takePhoto());
    ASSERT_TRUE(waitForWidget(QStringLiteral("okBtn")));
    // The close button on the error alert ends the run as a cancel, not as a failure.
    ASSERT_TRUE(click(QStringLiteral("closeBtn")));
    waitForExit();
    expectOneExit(QStringLiteral("cancel"));
}

} // namespace
} // namespace kelvo::test
