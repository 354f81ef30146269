// SPDX-License-Identifier: Apache-2.0
#include "MovieProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QtEndian>

namespace kelvo::test {

namespace {

// Walks the top-level boxes of an MP4 file: whether "moov" comes before "mdat".
bool moovBeforeMdat(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Each pass reads one box header: a 32-bit big-endian size that counts the header itself, then
    // a four-character type.
    while (!file.atEnd()) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return false;
        quint64 size = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4, 4);
        if (type == "moov")
            return true;
        if (type == "mdat")
            return false;
        // A size of 1 means a 64-bit size follows; the seek steps back over both headers (16
        // bytes) and forward by the size. For a box starting at 0, the position after both reads
        // is 16, so the seek goes to 16 - 16 + size, the next box.
        if (size == 1) {
            const QByteArray large = file.read(8);
            size = qFromBigEndian<quint64>(large.constData());
            if (!file.seek(file.pos() - 16 + qint64(size)))
                return false;
        } else if (size < 8 || !file.seek(file.pos() - 8 + qint64(size))) {
            // A size below 8, including 0, or a seek past what the file allows ends the walk as
            // false.
            return false;
        }
    }
    // Reaching the end with neither box seen also counts as false.
    return false;
}

} // namespace

MovieProbe MovieProbe::read(const QString &path)
{
    MovieProbe probe;
    AVFormatContext *format = nullptr;
    // A file FFmpeg can't open gives a probe with opened false and every field at its default.
    if (avformat_open_input(&format, path.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return probe;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        // A file that opens but has no video stream also leaves opened false.
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVStream *stream = format->streams[index];
            probe.opened = true;
            probe.formatName = QString::fromLatin1(format->iformat->name);
            probe.codecName = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
            probe.profile = stream->codecpar->profile;
            probe.width = stream->codecpar->width;
            probe.height = stream->codecpar->height;
            probe.videoBitRate = stream->codecpar->bit_rate;
            probe.frameCount = stream->nb_frames;
            // The duration is kept in time-base ticks: 15360 ticks at a time base of 1/15360 give
            // 1.0 second.
            if (stream->duration != AV_NOPTS_VALUE)
                probe.durationSeconds = stream->duration * av_q2d(stream->time_base);
        }
    }
    avformat_close_input(&format);
    // The box walk opens the file on its own, after FFmpeg has closed it.
    probe.indexAtFront = moovBeforeMdat(path);
    return probe;
}

} // namespace kelvo::test
