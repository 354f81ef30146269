#include "media/CompactStream.h"

#include "core/Log.h"

#include <algorithm>

namespace kelvo {

CompactStream::CompactStream(SuccessCallback successCallback, FailureCallback failureCallback)
    : FullStream(std::move(successCallback), std::move(failureCallback))
{
}

void CompactStream::finish()
{
    close();
}

void CompactStream::createQueue()
{
    FullStream::createQueue();
    std::erase_if(m_queue, [](const Frame &frame) { return !frame.isSelected; });
}

void CompactStream::checkStatus(const std::optional<QByteArray> &pong)
{
    const std::optional<qint64> value = pongValue(pong);
    if (!value)
        return;
    consoleLine(QStringLiteral("Pong value is : %1").arg(*value));
    if (*value < 0)
        close();
    else if (isFinished())
        finish();
}

} // namespace kelvo
