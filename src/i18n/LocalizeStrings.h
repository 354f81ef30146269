// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

// Every text the SDK shows or reports, one message key each, in the current language
// (LanguageManager). A value is looked up once per language, on its first use in that language
// (from any thread), and kept: the reference returned stays valid for the rest of the process.
// A run in English after one in Persian (or the other way round) reads its own language's texts.
namespace kelvo::LocalizeStrings {

// The message key whose text in the current language is `text`, among the texts looked up so far
// (every text the SDK shows is); empty when `text` is none of them (a server's words, say).
QString keyOf(const QString &text);

namespace CommonStrings {
const QString &retryAtempt();
const QString &alertTitle();
const QString &ok();
const QString &confirm();
const QString &keepGoing();
const QString &cameraIsNotAvailable();
const QString &unknownError();
const QString &goback();
const QString &networkConnectionError();
const QString &communicationError();
const QString &mediaWaitingTitle();
const QString &mediaWaitingMessage();
const QString &retryAgain();
const QString &cancel();
const QString &backToApp();
// "%1% sent": how much of a photo or a clip has reached the server.
const QString &uploadProgress();
// Said when a transfer has not moved for a while.
const QString &slowConnection();
} // namespace CommonStrings

namespace Register {
const QString &invalidNationalCode();
const QString &invalidSerialCode();
const QString &outOfService();
const QString &connectingMessage();
} // namespace Register

namespace Signature {
const QString &title();
const QString &subtitle();
const QString &waitinggTitle();
} // namespace Signature

namespace Capture {
const QString &title();
const QString &subtitle();
const QString &guideLine();
// The four recording tips, in the order they are shown.
const QStringList &notes();
} // namespace Capture

namespace Recordering {
const QString &videoUploading();
const QString &faceDetection();
const QString &lowQualityVideo();
const QString &start();
const QString &guidance();
const QString &captuering();
} // namespace Recordering

namespace FaceGuide {
// The recorder's live hints, one per state of the face in front of the camera.
const QString &noFace();
const QString &manyFaces();
const QString &moreLight();
const QString &moveCloser();
const QString &moveBack();
const QString &center();
const QString &holdStill();
const QString &ready();
const QString &faceLost();
} // namespace FaceGuide

namespace Liveness {
const QString &videoUploading();
const QString &confirmedMessage();
const QString &waitinggMessage();
} // namespace Liveness

namespace Identify {
const QString &waitinggMessage();
const QString &confirmedMessage();
} // namespace Identify

} // namespace kelvo::LocalizeStrings
