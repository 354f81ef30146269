// SPDX-License-Identifier: Apache-2.0
#include "media/CompactStream.h"

#include "core/Log.h"
#include "media/Sampling.h"

namespace kelvo {

CompactStream::CompactStream(SuccessCallback successCallback, FailureCallback failureCallback)
    : FullStream(std::move(successCallback), std::move(failureCallback))
{
}

void CompactStream::finish()
{
    // The compact mode sends no index list: finishing only closes the connection, and the
    // cancelled event that follows decides the outcome from the pong count.
    close();
}

void CompactStream::createQueue()
{
    // Only the selected frames, in order; the others of the clip are never queued.
    m_pongCounter = 0;
    // The queue is emptied before the frame count is checked, so a clip without frames leaves an
    // empty queue.
    m_queue.clear();
    const qint64 total = getFrameCount();
    if (total <= 0)
        return;
    for (const qint64 index : sampling::selectedFrames(total, getInitialSkip(), calculateconfidentFactor(total)))
        m_queue.push_back(Frame{index, false, true});
}

void CompactStream::checkStatus(const std::optional<QByteArray> &pong)
{
    const std::optional<qint64> value = pongValue(pong);
    if (!value)
        return;
    consoleLine(QStringLiteral("Pong value is : %1").arg(*value));
    // Here any negative pong closes the connection. Each non-negative pong counts one frame in
    // isFinished, and the pong that reaches the queue's size finishes the transfer.
    if (*value < 0)
        close();
    else if (isFinished())
        finish();
}

} // namespace kelvo
