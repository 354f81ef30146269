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

// The frames the server evaluates in a clip of `total` frames: initialSkip, then every
// step = (total − initialSkip) ÷ coefficientSkip frames, below total. Empty when the rule is
// undefined (coefficient below 1, a step below 1, a total not above initialSkip).
QList<qint64> selectedFrames(qint64 total, qint64 initialSkip, qint64 coefficientSkip);

struct Verdict {
    bool passed = false;
    QString message;
};

// How many faces an image shows; nothing when the search itself failed (reason in `error`).
using FaceCounter = std::function<std::optional<int>(const QImage &image, QString *error)>;

// Judges a frame stream against the served Config: every image decodes; in full mode the
// announced list equals the selection over the frames received; the evaluated frames each show
// exactly one face.
Verdict judgeStream(const StreamRecord &stream, const QJsonObject &config, const FaceCounter &faces);

// Judges an uploaded clip: it decodes, and its selected frames each show exactly one face.
Verdict judgeClip(const QString &fileName, const QJsonObject &config, const FaceCounter &faces);

} // namespace kelvo::devserver
