// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <atomic>

namespace kelvo {

// Names of the recorder's queues.
enum class Label { session, videoOutput };
QString labelText(Label label); // "session", "videoOutput"

// The recorder's session queue. No work is ever submitted to it; it only counts how often it is
// held suspended around a configuration (and while a camera permission request is outstanding).
// Suspend and resume may come from different threads.
class SessionQueue {
public:
    explicit SessionQueue(Label queueLabel = Label::session) : m_label(labelText(queueLabel)) {}

    QString label() const { return m_label; }
    void suspend() { ++m_suspendCount; }
    void resume() { --m_suspendCount; }
    int suspendCount() const { return m_suspendCount; }
    bool isSuspended() const { return m_suspendCount > 0; }

private:
    QString m_label;
    std::atomic<int> m_suspendCount{0};
};

} // namespace kelvo
