#include "LivenessJudge.h"

#include <QMap>
#include <QSet>

namespace kelvo::devserver {

namespace {

qint64 configInt(const QJsonObject &config, const char *key, qint64 fallback)
{
    const QJsonValue value = config.value(QLatin1String(key));
    return value.isDouble() ? qint64(value.toDouble()) : fallback;
}

QString listText(const QList<qint64> &list)
{
    QStringList items;
    for (const qint64 value : list)
        items.append(QString::number(value));
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}

std::optional<Verdict> checkFaces(const QMap<qint64, QImage> &images, const FaceCounter &faces)
{
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        QString error;
        const std::optional<int> count = faces(it.value(), &error);
        if (!count)
            return Verdict{false, QStringLiteral("Frame %1 could not be searched for a face: %2").arg(it.key()).arg(error)};
        if (*count == 0)
            return Verdict{false, QStringLiteral("No face was found in frame %1.").arg(it.key())};
        if (*count > 1)
            return Verdict{false, QStringLiteral("More than one face was found in frame %1.").arg(it.key())};
    }
    return std::nullopt;
}

} // namespace

QList<qint64> selectedFrames(qint64 total, qint64 initialSkip, qint64 coefficientSkip)
{
    QList<qint64> selected;
    if (coefficientSkip < 1 || initialSkip < 0 || total <= initialSkip)
        return selected;
    const qint64 step = (total - initialSkip) / coefficientSkip;
    if (step < 1)
        return selected;
    for (qint64 index = initialSkip; index < total; index += step)
        selected.append(index);
    return selected;
}

Verdict judgeStream(const StreamRecord &stream, const QJsonObject &config, const FaceCounter &faces)
{
    if (stream.frames.isEmpty())
        return {false, QStringLiteral("The stream carried no frames.")};
    if (stream.unpairedImages > 0)
        return {false, QStringLiteral("The stream carried images without their index.")};

    // The latest image of each index counts (a frame may be sent twice after a reconnect).
    QMap<qint64, QImage> decoded;
    for (const StreamFrame &frame : stream.frames) {
        QImage image = QImage::fromData(frame.image);
        if (image.isNull())
            return {false, QStringLiteral("Frame %1 is not a readable image.").arg(frame.index)};
        decoded.insert(frame.index, image);
    }
    const qint64 initialSkip = configInt(config, "initialSkip", 0);
    const qint64 coefficientSkip = configInt(config, "coefficientSkip", 1);

    QMap<qint64, QImage> evaluated;
    if (stream.mode == QLatin1String("compact")) {
        // Only the evaluated frames travel: they start at initialSkip and keep one step apart.
        const QList<qint64> indexes = decoded.keys();
        if (indexes.first() != initialSkip)
            return {false, QStringLiteral("The first frame sent is %1, expected %2.").arg(indexes.first()).arg(initialSkip)};
        for (qsizetype i = 2; i < indexes.size(); ++i) {
            if (indexes[i] - indexes[i - 1] != indexes[1] - indexes[0])
                return {false, QStringLiteral("The frames sent %1 are not evenly spaced.").arg(listText(indexes))};
        }
        evaluated = decoded;
    } else {
        const qint64 total = decoded.size();
        if (decoded.lastKey() != total - 1 || decoded.firstKey() != 0)
            return {false, QStringLiteral("Frames are missing: %1 distinct frames up to index %2.")
                               .arg(total).arg(decoded.lastKey())};
        if (!stream.li)
            return {false, QStringLiteral("The list of frames to evaluate never arrived.")};
        const QList<qint64> expected = selectedFrames(total, initialSkip, coefficientSkip);
        if (*stream.li != expected)
            return {false, QStringLiteral("The frame list %1 does not match the sampling of %2 frames, %3.")
                               .arg(listText(*stream.li)).arg(total).arg(listText(expected))};
        if (expected.isEmpty())
            return {false, QStringLiteral("The clip is too short for the sampling configuration.")};
        for (const qint64 index : expected)
            evaluated.insert(index, decoded.value(index));
    }
    if (const std::optional<Verdict> failure = checkFaces(evaluated, faces))
        return *failure;
    return {true, QStringLiteral("Liveness confirmed.")};
}

Verdict judgeClip(const QString &fileName, const QJsonObject &config, const FaceCounter &faces)
{
    const ClipInfo counted = readClip(fileName);
    if (!counted.ok)
        return {false, QStringLiteral("The clip cannot be read: %1").arg(counted.error)};
    const QList<qint64> selected = selectedFrames(counted.frameCount, configInt(config, "initialSkip", 0),
                                                  configInt(config, "coefficientSkip", 1));
    if (selected.isEmpty())
        return {false, QStringLiteral("The clip is too short for the sampling configuration.")};
    QSet<int> keep;
    for (const qint64 index : selected)
        keep.insert(int(index));
    const ClipInfo sampled = readClip(fileName, keep);
    QMap<qint64, QImage> evaluated;
    for (auto it = sampled.frames.cbegin(); it != sampled.frames.cend(); ++it)
        evaluated.insert(it.key(), it.value());
    if (evaluated.size() != selected.size())
        return {false, QStringLiteral("The clip changed while it was read.")};
    if (const std::optional<Verdict> failure = checkFaces(evaluated, faces))
        return *failure;
    return {true, QStringLiteral("Liveness confirmed.")};
}

} // namespace kelvo::devserver
