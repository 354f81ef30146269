// SPDX-License-Identifier: Apache-2.0
#include "LivenessJudge.h"

#include <QBuffer>
#include <QImageReader>
#include <QMap>
#include <QSet>

#include <cmath>

namespace kelvo::devserver {

namespace {

using Fault = std::optional<QString>;

// Only JSON numbers count; a string, bool, null or missing key gives `fallback`. A fractional
// number is cut toward zero, so 2.9 reads as 2.
qint64 configInt(const QJsonObject &config, const char *key, qint64 fallback)
{
    const QJsonValue value = config.value(QLatin1String(key));
    return value.isDouble() ? qint64(value.toDouble()) : fallback;
}

// Formats the list for refusal messages, e.g. {0, 10, 20} becomes "[0, 10, 20]".
QString listText(const QList<qint64> &list)
{
    QStringList items;
    for (const qint64 value : list)
        items.append(QString::number(value));
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}

// The sampling settings as the SDK reads them.
struct Sampling {
    // The defaults of 0 and 1 apply when the config lacks the key or holds a non-number there.
    qint64 initialSkip = 0;
    qint64 coefficientSkip = 1;
    // Stays empty when the config has no numeric minimumSkip; checkStep then accepts any step.
    std::optional<qint64> minimumSkip;

    explicit Sampling(const QJsonObject &config)
        : initialSkip(configInt(config, "initialSkip", 0)), coefficientSkip(configInt(config, "coefficientSkip", 1))
    {
        // The key is checked first, so the fallback of 0 is never what gets stored.
        if (config.value("minimumSkip").isDouble())
            minimumSkip = configInt(config, "minimumSkip", 0);
    }

    // A client measures its clip against minimumSkip before it sends anything.
    Fault checkStep(qint64 step) const
    {
        if (minimumSkip && step < *minimumSkip)
            return QStringLiteral("The frames are %1 apart, under the minimum step of %2: the clip should not have "
                                  "been sent.")
                .arg(step)
                .arg(*minimumSkip);
        return std::nullopt;
    }
};

// Pings and messages in the order of docs/protocol.md §9 "What the client sends", nothing after
// the list.
Fault checkOrder(const StreamRecord &stream, bool full)
{
    // `awaitingImage` holds the index of a ping whose image has not come yet. `announced` is set
    // by the ping of -1, and `listed` by the one text message that follows it.
    std::optional<qint64> awaitingImage;
    bool announced = false;
    bool listed = false;
    for (const StreamEvent &event : stream.events) {
        switch (event.kind) {
        case StreamEvent::Kind::Ping:
            if (event.bytes != 8)
                return QStringLiteral("A ping carries %1 bytes instead of an 8-byte index.").arg(event.bytes);
            if (awaitingImage)
                return QStringLiteral("The ping of frame %1 was not followed by its image.").arg(*awaitingImage);
            if (announced)
                return QStringLiteral("A ping of %1 came after the list announcement.").arg(event.value);
            // -1 is the only negative value allowed, and only a full stream may send it.
            if (event.value == -1) {
                if (!full)
                    return QStringLiteral("A compact stream announced a list (a ping of -1).");
                announced = true;
            } else if (event.value < 0) {
                return QStringLiteral("A ping carries %1, neither a frame index nor -1.").arg(event.value);
            } else {
                awaitingImage = event.value;
            }
            break;
        // An image clears the pending ping. An image that comes with no ping pending passes this
        // check.
        case StreamEvent::Kind::Image:
            awaitingImage.reset();
            break;
        case StreamEvent::Kind::Text:
            if (!full)
                return QStringLiteral("A compact stream sent a text message; it carries no list.");
            if (awaitingImage)
                return QStringLiteral("The ping of frame %1 was not followed by its image.").arg(*awaitingImage);
            if (!announced)
                return QStringLiteral("A text message came before the list announcement (a ping of -1).");
            if (listed)
                return QStringLiteral("A second text message came after the list.");
            listed = true;
            break;
        }
    }
    // The last ping of the stream still needs its image.
    if (awaitingImage)
        return QStringLiteral("The ping of frame %1 was not followed by its image.").arg(*awaitingImage);
    if (full && !announced)
        return QStringLiteral("The list announcement (a ping of -1) never came.");
    if (full && !listed)
        return QStringLiteral("The list of frames to evaluate never arrived.");
    // checkFull and judgeStream dereference stream.li in full mode, so this check must run and
    // pass before them.
    if (full && !stream.li)
        return QStringLiteral("The list is not a JSON object with an \"li\" array of whole numbers.");
    return std::nullopt;
}

// Each index once, ascending.
Fault checkIndexes(const QList<qint64> &indexes)
{
    // `seen` catches a repeat even when it is not next to its twin. For [0, 2, 2], the duplicate
    // message wins over the order message because it is tested first.
    QSet<qint64> seen;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        if (seen.contains(indexes[i]))
            return QStringLiteral("Frame %1 was sent twice.").arg(indexes[i]);
        if (i > 0 && indexes[i] < indexes[i - 1])
            return QStringLiteral("Frame %1 came after frame %2: the frames are out of order.")
                .arg(indexes[i])
                .arg(indexes[i - 1]);
        seen.insert(indexes[i]);
    }
    return std::nullopt;
}

// Full mode: every frame of the clip from 0, none left out, and the list is the selection for
// that many frames.
Fault checkFull(const QList<qint64> &indexes, const QList<qint64> &list, const Sampling &sampling)
{
    // A full stream must send exactly 0, 1, 2, … For [0, 1, 3], the message reads "Frame 2 is
    // missing: frame 3 followed frame 1."
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        if (indexes[i] != i)
            return QStringLiteral("Frame %1 is missing: frame %2 followed frame %3.").arg(i).arg(indexes[i]).arg(i - 1);
    }
    const qint64 total = indexes.size();
    // The list must equal the selection for this frame count, in the same order.
    const QList<qint64> expected = selectedFrames(total, sampling.initialSkip, sampling.coefficientSkip);
    if (list != expected)
        return QStringLiteral("The frame list %1 does not match the sampling of %2 frames, %3.")
            .arg(listText(list))
            .arg(total)
            .arg(listText(expected));
    // Reached only when the list is empty too, since it had to equal `expected`.
    if (expected.isEmpty())
        return QStringLiteral("The clip is too short for the sampling configuration.");
    // A non-empty selection proves coefficientSkip is at least 1, so this division is defined. For
    // 30 frames, initialSkip 0 and coefficientSkip 3, the step is 10.
    return sampling.checkStep((total - sampling.initialSkip) / sampling.coefficientSkip);
}

// Compact mode: the indexes are a selection the settings give for some clip length. The client
// takes step = (total − initialSkip) ÷ coefficientSkip, so a clip with that step holds between
// coefficientSkip and ⌈(step · coefficientSkip + coefficientSkip − 1) ÷ step⌉ selected frames.
Fault checkCompact(const QList<qint64> &indexes, const Sampling &sampling)
{
    const qint64 coefficient = sampling.coefficientSkip;
    if (coefficient < 1)
        return QStringLiteral("The sampling configuration selects no frame (coefficientSkip %1).").arg(coefficient);
    // judgeStream refuses an empty stream before this point, so first() always has an element.
    if (indexes.first() != sampling.initialSkip)
        return QStringLiteral("The first frame sent is %1, expected %2.")
            .arg(indexes.first())
            .arg(sampling.initialSkip);
    const qint64 count = indexes.size();
    if (count < coefficient)
        return QStringLiteral("The stream stopped after %1 frames; the sampling settings select at least %2.")
            .arg(count)
            .arg(coefficient);
    // Since count is at least the coefficient, one frame means a coefficient of 1, and no step can
    // be measured.
    if (count == 1)
        return std::nullopt; // one selected frame: coefficient 1, any step
    // The indexes are already distinct and ascending, so the step is at least 1, and every later
    // gap must equal it.
    const qint64 step = indexes[1] - indexes[0];
    for (qsizetype i = 2; i < indexes.size(); ++i) {
        if (indexes[i] - indexes[i - 1] != step)
            return QStringLiteral("Frame %1 breaks the step of %2 between the frames sent %3.")
                .arg(indexes[i])
                .arg(step)
                .arg(listText(indexes));
    }
    // This is the ceiling from the comment above, with step − 1 added before the integer division.
    // For step 10 and coefficient 3: (30 + 2 + 9) / 10 = 4. A clip of 31 frames selects 0, 10, 20,
    // 30, so 4 frames are allowed.
    const qint64 most = (step * coefficient + coefficient - 1 + step - 1) / step;
    if (count > most)
        return QStringLiteral("The stream sent %1 frames %2 apart; the sampling settings select at most %3.")
            .arg(count)
            .arg(step)
            .arg(most);
    // The same minimum-step rule the full mode applies.
    return sampling.checkStep(step);
}

// Every image a JPEG under the bound or a PNG, and readable. The frames in `evaluated` are kept
// whole; the others are only proved to decode, at an eighth of their size, which a JPEG decoder
// does for a fraction of the work.
Fault decodeImages(const QList<StreamFrame> &frames, const QSet<qint64> &evaluated, QMap<qint64, QImage> *decoded)
{
    for (const StreamFrame &frame : frames) {
        // The type is judged by the leading signature bytes alone, not by any declared content
        // type.
        const bool jpeg = frame.image.startsWith("\xFF\xD8"); // the start-of-image marker
        const bool png = frame.image.startsWith("\x89PNG\r\n\x1A\n");
        if (!jpeg && !png)
            return QStringLiteral("Frame %1 is neither a JPEG nor a PNG image.").arg(frame.index);
        // A JPEG of exactly maxFrameJpegBytes is refused. A PNG has no size bound here.
        if (jpeg && frame.image.size() >= maxFrameJpegBytes)
            return QStringLiteral("Frame %1 is a JPEG of %2 bytes; it must stay under %3.")
                .arg(frame.index)
                .arg(frame.image.size())
                .arg(maxFrameJpegBytes);
        QBuffer buffer;
        buffer.setData(frame.image);
        QImageReader reader(&buffer, jpeg ? "JPEG" : "PNG");
        const bool whole = evaluated.contains(frame.index);
        // Each side shrinks by 8, but to no less than 1 pixel. If the reader cannot tell the size
        // from the header, the frame is decoded at full size.
        if (!whole && reader.size().isValid())
            reader.setScaledSize((reader.size() / 8).expandedTo(QSize(1, 1)));
        const QImage image = reader.read();
        if (image.isNull())
            return QStringLiteral("Frame %1 is not a readable image.").arg(frame.index);
        // Only whole frames are kept, keyed by index. The QMap makes checkFaces visit them in
        // ascending index order.
        if (whole)
            decoded->insert(frame.index, image);
    }
    return std::nullopt;
}

// The client's own close: docs/protocol.md §9 "The close and the outcome".
Fault checkEnd(const StreamRecord &stream)
{
    // A close code of 0 means no close frame came from the client. The cases below then tell a
    // stream still open from a cut connection.
    if (stream.clientCloseCode == 1000)
        return std::nullopt;
    if (stream.clientCloseCode != 0)
        return QStringLiteral("The stream was closed with code %1 instead of 1000 (normal closure).")
            .arg(stream.clientCloseCode);
    if (stream.end == StreamRecord::End::Open)
        return QStringLiteral("The stream is still open: the client has not closed it.");
    return QStringLiteral("The connection was cut without a close frame.");
}

// Every evaluated frame must show exactly one face. The first frame that fails, by ascending
// index, decides the message; a failed search passes on the counter's `error`.
Fault checkFaces(const QMap<qint64, QImage> &images, const FaceCounter &faces)
{
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        QString error;
        const std::optional<int> count = faces(it.value(), &error);
        if (!count)
            return QStringLiteral("Frame %1 could not be searched for a face: %2").arg(it.key()).arg(error);
        if (*count == 0)
            return QStringLiteral("No face was found in frame %1.").arg(it.key());
        if (*count > 1)
            return QStringLiteral("More than one face was found in frame %1 (%2).").arg(it.key()).arg(*count);
    }
    return std::nullopt;
}

Verdict refused(const QString &reason)
{
    return {false, reason};
}

Verdict confirmed()
{
    return {true, QStringLiteral("Liveness confirmed.")};
}

} // namespace

// Example: 31 frames, initialSkip 0, coefficientSkip 3. The step is 31 / 3 = 10, giving 0, 10, 20,
// 30 — four frames, one more than the coefficient. With 30 frames, the selection is 0, 10, 20.
QList<qint64> selectedFrames(qint64 total, qint64 initialSkip, qint64 coefficientSkip)
{
    QList<qint64> selected;
    if (coefficientSkip < 1 || initialSkip < 0 || total <= initialSkip)
        return selected;
    const qint64 step = (total - initialSkip) / coefficientSkip;
    // The step falls below 1 when fewer frames follow initialSkip than coefficientSkip asks for.
    if (step < 1)
        return selected;
    for (qint64 index = initialSkip; index < total; index += step)
        selected.append(index);
    return selected;
}

// The checks run in a fixed order, and the refusal names the first one that fails. Face counting
// runs only once the order, indexes, sampling, images and close have all passed.
Verdict judgeStream(const StreamRecord &stream, const QJsonObject &config, const FaceCounter &faces)
{
    if (stream.unpairedImages > 0)
        return refused(QStringLiteral("The stream carried images without their index."));
    if (!stream.protocolError.isEmpty())
        return refused(QStringLiteral("The stream broke the WebSocket protocol: %1.").arg(stream.protocolError));
    if (stream.frames.isEmpty())
        return refused(QStringLiteral("The stream carried no frames."));
    // Any mode other than "compact", including none at all, is judged as full.
    const bool full = stream.mode != QLatin1String("compact");
    if (const Fault fault = checkOrder(stream, full))
        return refused(*fault);

    QList<qint64> indexes;
    for (const StreamFrame &frame : stream.frames)
        indexes.append(frame.index);
    if (const Fault fault = checkIndexes(indexes))
        return refused(*fault);
    const Sampling sampling(config);
    if (const Fault fault = full ? checkFull(indexes, *stream.li, sampling) : checkCompact(indexes, sampling))
        return refused(*fault);

    // In full mode, the frames named in the list are evaluated; in compact mode, every frame sent
    // is.
    const QList<qint64> evaluatedIndexes = full ? *stream.li : indexes;
    QMap<qint64, QImage> evaluated;
    if (const Fault fault =
            decodeImages(stream.frames, {evaluatedIndexes.cbegin(), evaluatedIndexes.cend()}, &evaluated))
        return refused(*fault);
    if (const Fault fault = checkEnd(stream))
        return refused(*fault);

    if (const Fault fault = checkFaces(evaluated, faces))
        return refused(*fault);
    return confirmed();
}

Verdict judgeClip(const QString &fileName, const QJsonObject &config, const FaceCounter &faces)
{
    const Sampling sampling(config);
    const auto keepSelected = [&](qint64 total) {
        QSet<int> keep;
        for (const qint64 index : selectedFrames(total, sampling.initialSkip, sampling.coefficientSkip))
            keep.insert(int(index));
        return keep;
    };
    // The selection depends on the frame count: take it from the container and decode once; decode
    // again, keeping the right frames, only when the container's count proves wrong.
    ClipInfo clip = readClip(fileName, keepSelected(probeClip(fileName).declaredFrames));
    // Re-reads only when the decoded count differs from the declared one, so the kept frames match
    // the real selection.
    if (clip.ok && clip.frameCount != clip.declaredFrames)
        clip = readClip(fileName, keepSelected(clip.frameCount));
    if (!clip.ok)
        return refused(QStringLiteral("The clip cannot be read: %1").arg(clip.error));
    // FFmpeg reads MP4 and QuickTime with one demuxer; the major brand tells them apart.
    if (!clip.container.split(u',').contains(QLatin1String("mp4")) || clip.majorBrand == "qt  ")
        return refused(QStringLiteral("The clip is not an MP4 file (%1, brand \"%2\").")
                           .arg(clip.container, QString::fromLatin1(clip.majorBrand)));
    if (clip.codec != QLatin1String("h264"))
        return refused(QStringLiteral("The clip's video is %1, not H.264.").arg(clip.codec));
    const QJsonValue configured = config.value("livenessRecordingTime");
    // A missing, non-numeric or non-positive recording time falls back to 5 seconds.
    const double recordingTime = configured.isDouble() && configured.toDouble() > 0 ? configured.toDouble() : 5.0;
    // Prefers the frame rate. Without one, the frame time is the average over the clip.
    const double frameSeconds = clip.frameRate > 0 ? 1.0 / clip.frameRate : clip.durationSeconds / clip.frameCount;
    // A millisecond of slack for time stamps rounded to the track's time base.
    if (clip.durationSeconds + 0.001 < recordingTime - frameSeconds)
        return refused(QStringLiteral("The clip lasts %1 s, shorter than the recording time of %2 s less one frame.")
                           .arg(clip.durationSeconds, 0, 'f', 3)
                           .arg(recordingTime));

    // Recomputed from the final frame count, so this set is the one the decoded frames must match
    // in size.
    const QSet<int> selected = keepSelected(clip.frameCount);
    if (selected.isEmpty())
        return refused(QStringLiteral("The clip is too short for the sampling configuration."));
    QMap<qint64, QImage> evaluated;
    for (auto it = clip.frames.cbegin(); it != clip.frames.cend(); ++it)
        evaluated.insert(it.key(), it.value());
    // A count mismatch means the frames kept during reading were not the selection for the count
    // finally read.
    if (evaluated.size() != selected.size())
        return refused(QStringLiteral("The clip changed while it was read."));
    if (const Fault fault = checkFaces(evaluated, faces))
        return refused(*fault);
    return confirmed();
}

} // namespace kelvo::devserver
