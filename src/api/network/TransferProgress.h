// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/Step.h>

#include <QObject>

namespace kelvo {

// How far the transfer under way has got: the signature photo's upload, or the clip's (streamed
// or uploaded). One transfer at a time, as one run at a time; main thread only. The sending
// panels and the host's Verification read it.
class TransferProgress : public QObject {
    Q_OBJECT
public:
    static TransferProgress &sharedInstance();

    // A new transfer for `step` starts: nothing sent yet, its size not known.
    void begin(Step step);
    // `sent` of `total` bytes have gone (total 0: not known yet). Values that go back (a resent
    // request starts over) are reported as they are.
    void report(qint64 sent, qint64 total);
    // The transfer is over, whatever its outcome.
    void end();

    bool isActive() const { return m_active; }
    Step step() const { return m_step; }
    qint64 sent() const { return m_sent; }
    qint64 total() const { return m_total; }

signals:
    // After each begin(), report() and end().
    void changed();

private:
    TransferProgress() = default;

    bool m_active = false;
    Step m_step = Step::Sending;
    qint64 m_sent = 0;
    qint64 m_total = 0;
};

} // namespace kelvo
