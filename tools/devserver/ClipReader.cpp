// SPDX-License-Identifier: Apache-2.0
#include "ClipReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <memory>

namespace kelvo::devserver {

namespace {

// Deleters for std::unique_ptr; the FFmpeg free functions take the pointer's address, so each
// deleter takes its own copy by value and passes that.
struct FormatCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameCloser {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct ScaleCloser {
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};

// The zeroed buffer keeps the text terminated whatever av_strerror() writes into it.
QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Converts one decoded frame to RGB24 at its own size. sws_getCachedContext() reuses the scaler
// when size and pixel format match the last frame and builds a new one otherwise, so one scaler
// serves a whole clip; release() hands the old context over rather than freeing it twice.
QImage toImage(const AVFrame *frame, std::unique_ptr<SwsContext, ScaleCloser> &scaler)
{
    scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height, AVPixelFormat(frame->format),
                                      frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr,
                                      nullptr));
    // A null image means the scaler could not be made for this frame; the caller still stores and
    // counts the frame.
    if (!scaler)
        return {};
    QImage image(frame->width, frame->height, QImage::Format_RGB888);
    // The RGB888 buffer is the only destination plane, and its bytesPerLine covers any row
    // padding.
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    return image;
}

// Opens and probes the file and, when decode is set, decodes its best video stream. Each failure
// returns early with error set and ok false, and the unique_ptrs free whatever was opened on every
// path.
ClipInfo read(const QString &fileName, const QSet<int> &keep, bool decode)
{
    ClipInfo info;
    AVFormatContext *rawFormat = nullptr;
    // An uploaded clip is read by the MP4/QuickTime demuxer (or Matroska's, so that the verdict
    // can say what a wrong container is) and nothing else: no HLS or concat playlist makes the
    // server read other files or addresses, and no protocol but "file" is opened on its behalf.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,matroska", 0);
    // The "file:" prefix makes a name that looks like a URL still open as a local path, under the
    // protocol whitelist.
    const int status =
        avformat_open_input(&rawFormat, ("file:" + QFile::encodeName(fileName)).constData(), nullptr, &options);
    // avformat_open_input() leaves options it did not use in the dictionary, so it is freed
    // whether the open succeeded or not.
    av_dict_free(&options);
    if (status < 0) {
        info.error = QStringLiteral("not a readable movie: %1").arg(ffmpegError(status));
        return info;
    }
    // Ownership passes to the unique_ptr only after a successful open, since a failed open frees
    // the context itself.
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if (const int status = avformat_find_stream_info(format.get(), nullptr); status < 0) {
        info.error = QStringLiteral("no stream information: %1").arg(ffmpegError(status));
        return info;
    }
    const AVCodec *decoder = nullptr;
    // av_find_best_stream() also picks the decoder; a negative index or no decoder means there is
    // no usable video track.
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || !decoder) {
        info.error = QStringLiteral("the movie has no video track");
        return info;
    }
    const AVStream *stream = format->streams[streamIndex];
    info.container = QString::fromLatin1(format->iformat->name);
    if (const AVDictionaryEntry *brand = av_dict_get(format->metadata, "major_brand", nullptr, 0))
        info.majorBrand = QByteArray(brand->value);
    info.declaredFrames = stream->nb_frames;
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        info.frameRate = av_q2d(stream->avg_frame_rate);
    info.codec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
    info.width = stream->codecpar->width;
    info.height = stream->codecpar->height;
    // A stream duration is in the stream's time base, so 90000 ticks at 1/30000 give 3 s; the
    // container's duration is in AV_TIME_BASE units, so 3000000 gives 3 s.
    if (stream->duration != AV_NOPTS_VALUE)
        info.durationSeconds = double(stream->duration) * av_q2d(stream->time_base);
    else if (format->duration != AV_NOPTS_VALUE)
        info.durationSeconds = double(format->duration) / AV_TIME_BASE;
    if (!decode) {
        info.ok = true;
        return info;
    }

    std::unique_ptr<AVCodecContext, CodecCloser> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0
        || avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        info.error = QStringLiteral("cannot open the %1 decoder").arg(info.codec);
        return info;
    }
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    std::unique_ptr<SwsContext, ScaleCloser> scaler;
    bool broken = false;

    // Takes every frame the decoder has ready. EAGAIN means it wants another packet and EOF that
    // it is flushed, so both just return; any other error marks the clip broken. A frame flagged
    // corrupt is still counted and can still be kept, so frameCount stays the decoding index that
    // keep refers to.
    const auto drain = [&]() {
        for (;;) {
            const int status = avcodec_receive_frame(codec.get(), frame.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return;
            if (status < 0) {
                broken = true;
                info.error =
                    QStringLiteral("frame %1 does not decode: %2").arg(info.frameCount).arg(ffmpegError(status));
                return;
            }
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) {
                broken = true;
                info.error = QStringLiteral("frame %1 is corrupt").arg(info.frameCount);
            }
            if (keep.contains(info.frameCount))
                info.frames.insert(info.frameCount, toImage(frame.get(), scaler));
            ++info.frameCount;
            // Unreferencing lets the same AVFrame take the next frame.
            av_frame_unref(frame.get());
        }
    };

    for (;;) {
        const int status = av_read_frame(format.get(), packet.get());
        if (status == AVERROR_EOF)
            break;
        if (status < 0) {
            broken = true;
            info.error = QStringLiteral("the movie is truncated: %1").arg(ffmpegError(status));
            // Reading stops at the first error other than EOF, but the frames decoded up to then
            // stay counted.
            break;
        }
        if (packet->stream_index == streamIndex) {
            const int sent = avcodec_send_packet(codec.get(), packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                broken = true;
                info.error = QStringLiteral("frame %1 does not decode: %2").arg(info.frameCount).arg(ffmpegError(sent));
            }
            drain();
        }
        av_packet_unref(packet.get());
    }
    // A null packet switches the decoder to draining, and this last drain collects frames it was
    // still holding back, such as those delayed by reordering.
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    if (info.frameCount == 0 && info.error.isEmpty())
        info.error = QStringLiteral("the movie holds no frames");
    // Both conditions are needed: a clip can hold frames and still be broken, and a clip with no
    // error can hold no frames.
    info.ok = !broken && info.frameCount > 0;
    return info;
}

} // namespace

ClipInfo readClip(const QString &fileName, const QSet<int> &keep)
{
    return read(fileName, keep, true);
}

ClipInfo probeClip(const QString &fileName)
{
    return read(fileName, {}, false);
}

} // namespace kelvo::devserver
