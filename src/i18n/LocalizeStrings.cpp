// SPDX-License-Identifier: Apache-2.0
#include "i18n/LocalizeStrings.h"

#include "i18n/LanguageManager.h"
#include "i18n/Localized.h"

#include <QMutex>
#include <QMutexLocker>

#include <map>
#include <tuple>
#include <utility>

namespace {

using kelvo::Languages;

QMutex &cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

// The caches' keys are types of this file's own: a standard container of a library type would be
// instantiated with default visibility, and the library would export it.
// The host's texts set in code (hostText()) are part of the keys: a run with other texts, or none,
// never reads a text looked up for another.
struct TextKey {
    Languages language;
    QString key;
    QString hostText;
    bool operator<(const TextKey &other) const
    {
        return std::tie(language, key, hostText) < std::tie(other.language, other.key, other.hostText);
    }
};
struct ListKey {
    Languages language;
    QStringList hostTexts;
    bool operator<(const ListKey &other) const
    {
        return std::tie(language, hostTexts) < std::tie(other.language, other.hostTexts);
    }
};

// Texts looked up so far, one entry per language, key and text the host set. An entry is never
// changed or removed, so a reference handed out stays valid for the rest of the process, and a
// run in one language never reads a text looked up for a run in another.
std::map<TextKey, QString> &texts()
{
    static std::map<TextKey, QString> cache;
    return cache;
}

std::map<ListKey, QStringList> &lists()
{
    static std::map<ListKey, QStringList> cache;
    return cache;
}

const QString &cachedText(const QString &key)
{
    const Languages language = kelvo::LanguageManager::shared().currentLanguage();
    TextKey entry{language, key, kelvo::hostText(key)};
    {
        QMutexLocker lock(&cacheMutex());
        const auto found = texts().find(entry);
        if (found != texts().end())
            return found->second;
    }
    // Looked up outside the lock: the lookup may load a table. Two threads that race here store
    // the same text; the first stays.
    QString text = kelvo::localized(key);
    QMutexLocker lock(&cacheMutex());
    return texts().try_emplace(std::move(entry), std::move(text)).first->second;
}

} // namespace

namespace kelvo::LocalizeStrings {

QString keyOf(const QString &text)
{
    if (text.isEmpty())
        return QString();
    const Languages language = LanguageManager::shared().currentLanguage();
    QMutexLocker lock(&cacheMutex());
    for (const auto &[key, value] : texts()) {
        if (key.language == language && value == text)
            return key.key;
    }
    return QString();
}

} // namespace kelvo::LocalizeStrings

// Each value is looked up once per language, on its first use in that language (from any thread).
#define KELVO_LOCALIZED_STRING(name, key)                                                                              \
    const QString &name()                                                                                              \
    {                                                                                                                  \
        return cachedText(QStringLiteral(key));                                                                        \
    }

namespace kelvo::LocalizeStrings {

namespace CommonStrings {
KELVO_LOCALIZED_STRING(retryAtempt, "RETRY_ATTEMPT")
KELVO_LOCALIZED_STRING(alertTitle, "ALERT")
KELVO_LOCALIZED_STRING(ok, "OK")
KELVO_LOCALIZED_STRING(confirm, "CONFIRM")
KELVO_LOCALIZED_STRING(keepGoing, "CONTINUE")
KELVO_LOCALIZED_STRING(cameraIsNotAvailable, "CAMERA_IS_NOT_AVAIABLE")
KELVO_LOCALIZED_STRING(unknownError, "UNKNOWN_ERROR")
KELVO_LOCALIZED_STRING(goback, "RETURN")
KELVO_LOCALIZED_STRING(networkConnectionError, "NETWORK_CONNECTION_ERROR")
KELVO_LOCALIZED_STRING(communicationError, "COMMUNICATION_ERROR")
KELVO_LOCALIZED_STRING(mediaWaitingTitle, "UPLOAD_MEDIA_WAITING_Title")
KELVO_LOCALIZED_STRING(mediaWaitingMessage, "UPLOAD_MEDIA_WAITING_MESSAGE")
KELVO_LOCALIZED_STRING(retryAgain, "RETRY_AGAIN")
KELVO_LOCALIZED_STRING(cancel, "CANCEL")
KELVO_LOCALIZED_STRING(backToApp, "BACK_TO_APP")
KELVO_LOCALIZED_STRING(uploadProgress, "UPLOAD_PROGRESS")
KELVO_LOCALIZED_STRING(slowConnection, "SLOW_CONNECTION")
} // namespace CommonStrings

namespace Register {
KELVO_LOCALIZED_STRING(invalidNationalCode, "INVALID_NATIONAL_CODE")
KELVO_LOCALIZED_STRING(invalidSerialCode, "INVALID_SERIAL_CODE")
KELVO_LOCALIZED_STRING(outOfService, "OUT_OF_SERVICE")
KELVO_LOCALIZED_STRING(connectingMessage, "CONNECTING_MESSAGE")
} // namespace Register

namespace Signature {
KELVO_LOCALIZED_STRING(title, "TAKING_PHOTO")
KELVO_LOCALIZED_STRING(subtitle, "AT_THIS_POINT,SIGN_ON_A_WHITE_PAGE_AND_THEN_TAKE_A_PHOTO_OF_IT")
KELVO_LOCALIZED_STRING(waitinggTitle, "SIGNATURE_UPLOADING")
} // namespace Signature

namespace Capture {
KELVO_LOCALIZED_STRING(title, "BE_PRESENT")
KELVO_LOCALIZED_STRING(subtitle, "HOLD_THE_PHONE_FIRMLY_IN_FRONT_OF_YOUR_FACE")
KELVO_LOCALIZED_STRING(guideLine, "FOLLOW_BELOW_STEPS")

const QStringList &notes()
{
    static const QStringList keys{
        QStringLiteral("THE_LIGHT_DOES_NOT_SHINE_FROM_BEHIND"),
        QStringLiteral("THE_FACE_SHOULD_NOT_BE_IN_SEMI_SHADOW_STATE"),
        QStringLiteral("THE_ENVIRONMENT_SHOULD_NOT_BE_FOGGY"),
        QStringLiteral("DON'T_SHAKE_HAND_WHILE_TAKING_PHOTO"),
    };
    ListKey entry{LanguageManager::shared().currentLanguage(), {}};
    for (const QString &key : keys)
        entry.hostTexts.append(hostText(key));
    {
        QMutexLocker lock(&cacheMutex());
        const auto found = lists().find(entry);
        if (found != lists().end())
            return found->second;
    }
    QStringList notes;
    for (const QString &key : keys)
        notes.append(localized(key));
    QMutexLocker lock(&cacheMutex());
    return lists().try_emplace(std::move(entry), std::move(notes)).first->second;
}
} // namespace Capture

namespace Recordering {
KELVO_LOCALIZED_STRING(videoUploading, "SENDING_VIDEO")
KELVO_LOCALIZED_STRING(faceDetection, "FACE_DETECTION")
KELVO_LOCALIZED_STRING(lowQualityVideo, "TRY_IN_MORE_LIGHT_ENVIROMENT")
KELVO_LOCALIZED_STRING(start, "START")
KELVO_LOCALIZED_STRING(guidance, "PUT_YOUR_FACE_INSIDE_SPECIFIED_AREA")
KELVO_LOCALIZED_STRING(captuering, "CAPTUERING")
} // namespace Recordering

namespace FaceGuide {
KELVO_LOCALIZED_STRING(noFace, "FACE_GUIDE_NO_FACE")
KELVO_LOCALIZED_STRING(manyFaces, "FACE_GUIDE_MANY_FACES")
KELVO_LOCALIZED_STRING(moreLight, "FACE_GUIDE_MORE_LIGHT")
KELVO_LOCALIZED_STRING(moveCloser, "FACE_GUIDE_MOVE_CLOSER")
KELVO_LOCALIZED_STRING(moveBack, "FACE_GUIDE_MOVE_BACK")
KELVO_LOCALIZED_STRING(center, "FACE_GUIDE_CENTER")
KELVO_LOCALIZED_STRING(holdStill, "FACE_GUIDE_HOLD_STILL")
KELVO_LOCALIZED_STRING(ready, "FACE_GUIDE_READY")
KELVO_LOCALIZED_STRING(faceLost, "FACE_GUIDE_FACE_LOST")
} // namespace FaceGuide

namespace Liveness {
KELVO_LOCALIZED_STRING(videoUploading, "SENDING_VIDEO")
KELVO_LOCALIZED_STRING(confirmedMessage, "VIDEO_WAS_CONFIRMED")
KELVO_LOCALIZED_STRING(waitinggMessage, "VIDEO_IS_CHECKING")
} // namespace Liveness

namespace Identify {
KELVO_LOCALIZED_STRING(waitinggMessage, "EVALUATING_FACE")
KELVO_LOCALIZED_STRING(confirmedMessage, "SUCCESSFUL_AUTHENTICATION")
} // namespace Identify

} // namespace kelvo::LocalizeStrings
