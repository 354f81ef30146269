// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ClipReader.h"
#include "RequestLog.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kelvo::devserver {

// A frame travels as a JPEG under this many bytes, or, when no JPEG quality gets under it, as a
// PNG of any size.
constexpr qsizetype maxFrameJpegBytes = 30 * 1024;

// The frames the server evaluates in a clip of `total` frames: initialSkip, then every
// step = (total − initialSkip) ÷ coefficientSkip frames, below total. Empty when the rule is
// undefined (coefficient below 1, a step below 1, a total not above initialSkip).
QList<qint64> selectedFrames(qint64 total, qint64 initialSkip, qint64 coefficientSkip);

struct Verdict {
    bool passed = false;
    QString message; // the reason of a refusal, naming the frame or message at fault
};

// How many faces an image shows; nothing when the search itself failed (reason in `error`).
using FaceCounter = std::function<std::optional<int>(const QImage &image, QString *error)>;

// Judges a frame stream against the served Config as strictly as a production server. Refused:
// a broken WebSocket; a ping that is not an 8-byte index; an index missing, repeated or out of
// order; a ping not followed by its image; an image that is not a decodable JPEG or PNG, or a
// JPEG over the bound; in full mode a missing −1 ping or list, anything after the list, or a list
// other than the selection for the frames received; in compact mode any list, or indexes that
// do not start at initialSkip, keep one step, or stop before the settings' count; a step under
// minimumSkip; an end other than the client's close with code 1000; an evaluated frame that
// does not show exactly one face.
Verdict judgeStream(const StreamRecord &stream, const QJsonObject &config, const FaceCounter &faces);

// Judges an uploaded clip: an MP4 with an H.264 video track that decodes, lasting at least the
// configured recording time less one frame, whose selected frames each show exactly one face.
Verdict judgeClip(const QString &fileName, const QJsonObject &config, const FaceCounter &faces);

} // namespace kelvo::devserver
