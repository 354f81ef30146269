// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "i18n/LocalizeStrings.h"

#include <QString>

#include <functional>
#include <vector>

// The message-key table: each value of LocalizeStrings with the key it must be the text of.
struct MessageKey {
    // The label of an entry, written as the accessor's path in LocalizeStrings, with an index in
    // brackets for the entries taken from Capture::notes.
    const char *name;
    // Held as a callable rather than a string so the text is read only when a check calls it,
    // under whatever language is current then; plain accessors and the note(i) lambdas both fit
    // this type.
    std::function<QString()> value;
    // The message key whose text the value must equal, spelled exactly as the table expects it.
    QString key;
};

// Builds a fresh vector on every call, grouped by LocalizeStrings namespace. Keys need not be
// unique: SENDING_VIDEO appears for both Recordering::videoUploading and Liveness::videoUploading,
// so a check must pair each accessor with its own key and not look entries up by key.
inline std::vector<MessageKey> messageKeys()
{
    namespace L = kelvo::LocalizeStrings;
    // note(i) returns a callable that asks Capture::notes() for element i each time it is called;
    // the inner lambda captures i by value, so every entry keeps its own index after note has
    // returned.
    auto note = [](int i) { return [i] { return L::Capture::notes().value(i); }; };
    // Each braced entry fills name, value and key in the order MessageKey declares them; the
    // LocalizeStrings accessors convert to std::function<QString()> because they take no arguments
    // and return the text.
    return {
        {"FaceGuide::noFace", L::FaceGuide::noFace, "FACE_GUIDE_NO_FACE"},
        {"FaceGuide::manyFaces", L::FaceGuide::manyFaces, "FACE_GUIDE_MANY_FACES"},
        {"FaceGuide::moreLight", L::FaceGuide::moreLight, "FACE_GUIDE_MORE_LIGHT"},
        {"FaceGuide::moveCloser", L::FaceGuide::moveCloser, "FACE_GUIDE_MOVE_CLOSER"},
        {"FaceGuide::moveBack", L::FaceGuide::moveBack, "FACE_GUIDE_MOVE_BACK"},
        {"FaceGuide::center", L::FaceGuide::center, "FACE_GUIDE_CENTER"},
        {"FaceGuide::holdStill", L::FaceGuide::holdStill, "FACE_GUIDE_HOLD_STILL"},
        {"FaceGuide::ready", L::FaceGuide::ready, "FACE_GUIDE_READY"},
        {"FaceGuide::faceLost", L::FaceGuide::faceLost, "FACE_GUIDE_FACE_LOST"},
        {"CommonStrings::retryAtempt", L::CommonStrings::retryAtempt, "RETRY_ATTEMPT"},
        {"CommonStrings::alertTitle", L::CommonStrings::alertTitle, "ALERT"},
        {"CommonStrings::ok", L::CommonStrings::ok, "OK"},
        {"CommonStrings::confirm", L::CommonStrings::confirm, "CONFIRM"},
        {"CommonStrings::keepGoing", L::CommonStrings::keepGoing, "CONTINUE"},
        {"CommonStrings::cameraIsNotAvailable", L::CommonStrings::cameraIsNotAvailable, "CAMERA_IS_NOT_AVAIABLE"},
        {"CommonStrings::unknownError", L::CommonStrings::unknownError, "UNKNOWN_ERROR"},
        {"CommonStrings::goback", L::CommonStrings::goback, "RETURN"},
        {"CommonStrings::networkConnectionError", L::CommonStrings::networkConnectionError, "NETWORK_CONNECTION_ERROR"},
        {"CommonStrings::communicationError", L::CommonStrings::communicationError, "COMMUNICATION_ERROR"},
        {"CommonStrings::mediaWaitingTitle", L::CommonStrings::mediaWaitingTitle, "UPLOAD_MEDIA_WAITING_Title"},
        {"CommonStrings::mediaWaitingMessage", L::CommonStrings::mediaWaitingMessage, "UPLOAD_MEDIA_WAITING_MESSAGE"},
        {"CommonStrings::retryAgain", L::CommonStrings::retryAgain, "RETRY_AGAIN"},
        {"CommonStrings::cancel", L::CommonStrings::cancel, "CANCEL"},
        {"CommonStrings::backToApp", L::CommonStrings::backToApp, "BACK_TO_APP"},
        {"CommonStrings::uploadProgress", L::CommonStrings::uploadProgress, "UPLOAD_PROGRESS"},
        {"CommonStrings::slowConnection", L::CommonStrings::slowConnection, "SLOW_CONNECTION"},
        {"Register::invalidNationalCode", L::Register::invalidNationalCode, "INVALID_NATIONAL_CODE"},
        {"Register::invalidSerialCode", L::Register::invalidSerialCode, "INVALID_SERIAL_CODE"},
        {"Register::outOfService", L::Register::outOfService, "OUT_OF_SERVICE"},
        {"Register::connectingMessage", L::Register::connectingMessage, "CONNECTING_MESSAGE"},
        {"Signature::title", L::Signature::title, "TAKING_PHOTO"},
        {"Signature::subtitle", L::Signature::subtitle,
         "AT_THIS_POINT,SIGN_ON_A_WHITE_PAGE_AND_THEN_TAKE_A_PHOTO_OF_IT"},
        {"Signature::waitinggTitle", L::Signature::waitinggTitle, "SIGNATURE_UPLOADING"},
        {"Capture::title", L::Capture::title, "BE_PRESENT"},
        {"Capture::subtitle", L::Capture::subtitle, "HOLD_THE_PHONE_FIRMLY_IN_FRONT_OF_YOUR_FACE"},
        {"Capture::guideLine", L::Capture::guideLine, "FOLLOW_BELOW_STEPS"},
        {"Capture::notes[0]", note(0), "THE_LIGHT_DOES_NOT_SHINE_FROM_BEHIND"},
        {"Capture::notes[1]", note(1), "THE_FACE_SHOULD_NOT_BE_IN_SEMI_SHADOW_STATE"},
        {"Capture::notes[2]", note(2), "THE_ENVIRONMENT_SHOULD_NOT_BE_FOGGY"},
        {"Capture::notes[3]", note(3), "DON'T_SHAKE_HAND_WHILE_TAKING_PHOTO"},
        {"Recordering::videoUploading", L::Recordering::videoUploading, "SENDING_VIDEO"},
        {"Recordering::faceDetection", L::Recordering::faceDetection, "FACE_DETECTION"},
        {"Recordering::lowQualityVideo", L::Recordering::lowQualityVideo, "TRY_IN_MORE_LIGHT_ENVIROMENT"},
        {"Recordering::start", L::Recordering::start, "START"},
        {"Recordering::guidance", L::Recordering::guidance, "PUT_YOUR_FACE_INSIDE_SPECIFIED_AREA"},
        {"Recordering::captuering", L::Recordering::captuering, "CAPTUERING"},
        {"Liveness::videoUploading", L::Liveness::videoUploading, "SENDING_VIDEO"},
        {"Liveness::confirmedMessage", L::Liveness::confirmedMessage, "VIDEO_WAS_CONFIRMED"},
        {"Liveness::waitinggMessage", L::Liveness::waitinggMessage, "VIDEO_IS_CHECKING"},
        {"Identify::waitinggMessage", L::Identify::waitinggMessage, "EVALUATING_FACE"},
        {"Identify::confirmedMessage", L::Identify::confirmedMessage, "SUCCESSFUL_AUTHENTICATION"},
    };
}
