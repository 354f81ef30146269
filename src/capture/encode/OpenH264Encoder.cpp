// SPDX-License-Identifier: Apache-2.0
#include "capture/encode/H264Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <wels/codec_api.h>

#include <algorithm>
#include <cstring>

namespace kelvo {

namespace {

// H.264 NAL unit types for the sequence and picture parameter sets.
constexpr int nalSps = 7;
constexpr int nalPps = 8;

// OpenH264 (BSD-2-Clause) called directly. It writes Annex B byte streams: the parameter sets go
// into the stream's description once (the MP4 muxer turns them into the avcC box) and are
// left out of the frames, where they would only repeat it; FFmpeg's muxer converts the start
// codes to length prefixes. It has no B-frames, so decoding order is presentation order.
class OpenH264Encoder final : public H264Encoder {
public:
    // The encoder is uninitialised before it is destroyed; m_packet is freed even when it was
    // never allocated.
    ~OpenH264Encoder() override
    {
        if (m_encoder) {
            m_encoder->Uninitialize();
            WelsDestroySVCEncoder(m_encoder);
        }
        av_packet_free(&m_packet);
    }

    bool open(const Settings &settings, AVCodecParameters *stream, QString *error) override
    {
        // Kept so that encode can turn frame indexes into the millisecond timestamps OpenH264
        // expects.
        m_framesPerSecond = settings.framesPerSecond;
        m_packet = av_packet_alloc();
        if (WelsCreateSVCEncoder(&m_encoder) != 0 || !m_encoder || !m_packet) {
            *error = QStringLiteral("The OpenH264 encoder cannot be made");
            return false;
        }
        // Any profile other than baseline, case-insensitive and including an empty one, gives
        // Main.
        const bool main = settings.profile.compare(QLatin1String("baseline"), Qt::CaseInsensitive) != 0;
        SEncParamExt params;
        m_encoder->GetDefaultParams(&params);
        params.iUsageType = CAMERA_VIDEO_REAL_TIME;
        params.iPicWidth = settings.frameSize.width();
        params.iPicHeight = settings.frameSize.height();
        params.iTargetBitrate = int(settings.averageBitRate);
        params.iMaxBitrate = UNSPECIFIED_BIT_RATE;
        // Rate control aims at the target bit rate, with no separate maximum.
        params.iRCMode = RC_BITRATE_MODE;
        params.fMaxFrameRate = float(settings.framesPerSecond);
        params.bEnableFrameSkip = false;                           // every slot of the timeline keeps its picture
        // The intra period is counted in frames, so at 30 fps a key frame comes every 30 frames.
        params.uiIntraPeriod = unsigned(settings.framesPerSecond); // a key frame a second
        params.eSpsPpsIdStrategy = CONSTANT_ID;                    // one set of parameter sets for the whole file
        params.iEntropyCodingModeFlag = main ? 1 : 0;              // CABAC is what makes the stream Main
        // At least one thread is asked for, even when settings.threads is zero or negative.
        params.iMultipleThreadIdc = static_cast<unsigned short>(std::max(1, settings.threads));
        params.iSpatialLayerNum = 1;
        params.iTemporalLayerNum = 1;
        // The single spatial layer repeats the picture-wide size, frame rate and bit rate.
        SSpatialLayerConfig &layer = params.sSpatialLayers[0];
        layer.iVideoWidth = params.iPicWidth;
        layer.iVideoHeight = params.iPicHeight;
        layer.fFrameRate = params.fMaxFrameRate;
        layer.iSpatialBitrate = params.iTargetBitrate;
        layer.iMaxSpatialBitrate = UNSPECIFIED_BIT_RATE;
        layer.uiProfileIdc = main ? PRO_MAIN : PRO_BASELINE;
        layer.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
        if (m_encoder->InitializeExt(&params) != cmResultSuccess) {
            *error = QStringLiteral("The OpenH264 encoder does not open at %1×%2")
                         .arg(params.iPicWidth)
                         .arg(params.iPicHeight);
            return false;
        }
        // I420 is planar Y, U, V, matching the YUV420P picture the writer fills.
        int format = videoFormatI420;
        m_encoder->SetOption(ENCODER_OPTION_DATAFORMAT, &format);

        SFrameBSInfo info;
        std::memset(&info, 0, sizeof info);
        // The parameter sets are fetched before any frame, so the muxer has them when the header
        // is written.
        if (m_encoder->EncodeParameterSets(&info) != cmResultSuccess) {
            *error = QStringLiteral("OpenH264 gave no parameter sets");
            return false;
        }
        const QByteArray sets = nalUnits(info, true);
        stream->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codec_id = AV_CODEC_ID_H264;
        stream->width = params.iPicWidth;
        stream->height = params.iPicHeight;
        stream->format = AV_PIX_FMT_YUV420P;
        stream->bit_rate = settings.averageBitRate;
        stream->profile = main ? FF_PROFILE_H264_MAIN : FF_PROFILE_H264_BASELINE;
        // extradata is zero-padded by FFmpeg's required padding size beyond its length.
        stream->extradata = static_cast<uint8_t *>(av_mallocz(size_t(sets.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!stream->extradata) {
            *error = QStringLiteral("No memory for the parameter sets");
            return false;
        }
        std::memcpy(stream->extradata, sets.constData(), size_t(sets.size()));
        stream->extradata_size = int(sets.size());
        return true;
    }

    bool encode(const AVFrame *picture, const PacketSink &sink, QString *error) override
    {
        // OpenH264 holds no frames back, so draining has nothing to emit.
        if (!picture)
            return true; // nothing is held back
        SSourcePicture source;
        std::memset(&source, 0, sizeof source);
        source.iColorFormat = videoFormatI420;
        source.iPicWidth = picture->width;
        source.iPicHeight = picture->height;
        for (int plane = 0; plane < 3; ++plane) {
            source.pData[plane] = picture->data[plane];
            source.iStride[plane] = picture->linesize[plane];
        }
        // OpenH264 wants milliseconds: pts 45 at 30 fps gives 1500.
        source.uiTimeStamp = picture->pts * 1000 / m_framesPerSecond;
        SFrameBSInfo info;
        std::memset(&info, 0, sizeof info);
        if (m_encoder->EncodeFrame(&source, &info) != cmResultSuccess) {
            *error = QStringLiteral("The encoder refused a frame");
            return false;
        }
        // Skipped or invalid frames yield no packet, and the call still succeeds.
        if (info.eFrameType == videoFrameTypeSkip || info.eFrameType == videoFrameTypeInvalid)
            return true;
        const QByteArray frame = nalUnits(info, false);
        // A frame whose units were all parameter sets leaves nothing to write.
        if (frame.isEmpty())
            return true;
        if (av_new_packet(m_packet, int(frame.size())) < 0) {
            *error = QStringLiteral("No memory for a packet");
            return false;
        }
        std::memcpy(m_packet->data, frame.constData(), size_t(frame.size()));
        // Without B-frames, decode and presentation timestamps are equal; each packet lasts one
        // tick of 1/fps.
        m_packet->pts = m_packet->dts = picture->pts;
        m_packet->duration = 1;
        if (info.eFrameType == videoFrameTypeIDR)
            m_packet->flags |= AV_PKT_FLAG_KEY;
        const bool written = sink(m_packet);
        // The packet is reused on the next call, so its data is released once the sink has had it.
        av_packet_unref(m_packet);
        return written;
    }

private:
    // The NAL units of every layer, start codes kept: the parameter sets alone, or all but them.
    static QByteArray nalUnits(const SFrameBSInfo &info, bool parameterSets)
    {
        QByteArray units;
        for (int l = 0; l < info.iLayerNum; ++l) {
            const SLayerBSInfo &layer = info.sLayerInfo[l];
            const unsigned char *at = layer.pBsBuf;
            for (int n = 0; n < layer.iNalCount; ++n) {
                const int length = layer.pNalLengthInByte[n];
                // Each unit starts with a 3- or 4-byte start code; its type follows it.
                const int header = length > 3 && at[2] == 1 ? 3 : 4;
                // The low five bits of the first byte after the start code are the unit type.
                const int type = length > header ? at[header] & 0x1f : 0;
                // When parameterSets is true only SPS and PPS units are kept; when false every
                // other unit is kept.
                if ((type == nalSps || type == nalPps) == parameterSets)
                    units.append(reinterpret_cast<const char *>(at), length);
                // Advances by the whole unit, start code included, to the next unit in the layer's
                // buffer.
                at += length;
            }
        }
        return units;
    }

    ISVCEncoder *m_encoder = nullptr;
    AVPacket *m_packet = nullptr;
    int m_framesPerSecond = 30;
};

} // namespace

std::unique_ptr<H264Encoder> H264Encoder::make()
{
    // This build's encoder is OpenH264; name reports the same choice.
    return std::make_unique<OpenH264Encoder>();
}

QString H264Encoder::name()
{
    return QStringLiteral("openh264");
}

} // namespace kelvo
