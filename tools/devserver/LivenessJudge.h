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

// The bound a frame's JPEG stays under: docs/protocol.md §9 "What the client sends".
constexpr qsizetype maxFrameJpegBytes = 30 * 1024;

// The frames the server evaluates in a clip of `total` frames, by the sampling rule of
// docs/protocol.md §6 "The configuration (`config`)". Empty when the rule is undefined
// (coefficient below 1, a step below 1, a total not above initialSkip).
QList<qint64> selectedFrames(qint64 total, qint64 initialSkip, qint64 coefficientSkip);

struct Verdict {
    bool passed = false;
    QString message; // the reason of a refusal, naming the frame or message at fault
};

// How many faces an image shows; nothing when the search itself failed (reason in `error`).
using FaceCounter = std::function<std::optional<int>(const QImage &image, QString *error)>;

// Judges a frame stream against the served Config as strictly as a production server; what it
// refuses: docs/protocol.md §14 "How kelvo-devserver answers".
Verdict judgeStream(const StreamRecord &stream, const QJsonObject &config, const FaceCounter &faces);

// Judges an uploaded clip, as docs/protocol.md §14 "How kelvo-devserver answers" says.
Verdict judgeClip(const QString &fileName, const QJsonObject &config, const FaceCounter &faces);

} // namespace kelvo::devserver
