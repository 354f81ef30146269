// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes, as a recorded movie file, to the media layer's frame extractor: opens it
// and takes frames forward, past the end, and back again, as the frame pipeline and a lone random
// access do.
//
// Beyond "no crash, no sanitizer report, no hang": a frame that comes out is a picture, and one
// that does not says why.

#include "media/ImageGenerator.h"

#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" {
#include <libavutil/log.h>
}

namespace {

using kelvo::ImageGenerator;
using kelvo::MediaTime;

// The movie lives in memory: a file descriptor the generator opens by its /proc path, so no input
// ever touches the disk.
int movieFile()
{
    static const int fd = memfd_create("kelvo-frame-fuzzer", 0);
    return fd;
}

void take(ImageGenerator &generator, MediaTime time)
{
    QString error;
    const std::optional<QImage> image = generator.image(time, &error);
    if (image ? image->isNull() : error.isEmpty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // FFmpeg's complaints about a broken file, and Qt's, would only slow the fuzzer down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    av_log_set_level(AV_LOG_QUIET);
    return movieFile() < 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = movieFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        std::abort();

    ImageGenerator generator(QStringLiteral("/proc/self/fd/%1").arg(fd));
    if (!generator.isValid()) {
        if (generator.errorString().isEmpty())
            std::abort();
        return 0;
    }
    if (!generator.hasVideoTrack())
        return 0;
    // In order, as the pipeline takes them, then past the end, then back to the start.
    const MediaTime duration = generator.duration();
    const qint32 scale = duration.isValid() ? duration.timescale : 1000;
    const qint64 end = duration.isValid() ? duration.value : 1000;
    const qint64 past = end < std::numeric_limits<qint64>::max() - scale ? end + scale : end;
    for (const qint64 value : {qint64(0), end / 3, end / 2, end, past})
        take(generator, {value, scale});
    generator.rewind();
    take(generator, {end / 3, scale});
    take(generator, {0, scale});
    return 0;
}
