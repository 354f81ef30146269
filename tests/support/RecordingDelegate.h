// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/MainQueue.h"

#include <kelvo/AuthenticatorDelegate.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace kelvo::test {

// A host's delegate that writes down every call, with what the host could see at that moment.
class RecordingDelegate : public AuthenticatorDelegate {
public:
    struct Call {
        QString operation;                       // "succeed", "fail" or "cancel"
        QString errorText;                       // the error's localizedDescription() for "fail"
        Error::Code code = Error::Code::Unknown; // the error's code for "fail"
        QString causeText;                       // the description of the error's cause, if any
        std::optional<QString> reason;           // a CustomError's reason, for "fail"
        bool screensGone = false;
        bool onMainThread = false;
    };

    void authenticatorDidSucceed() override { note(QStringLiteral("succeed")); }
    void authenticatorDidFail(const Error &error) override
    {
        Call call;
        call.operation = QStringLiteral("fail");
        call.errorText = error.localizedDescription();
        call.code = error.code();
        if (error.cause())
            call.causeText = error.cause()->localizedDescription();
        if (const CustomError *custom = error.custom())
            call.reason = custom->reason;
        note(std::move(call));
    }
    void authenticatorDidCancel() override { note(QStringLiteral("cancel")); }
    void authenticatorDidRecord(const Event &event) override { events.append(event); }

    // The operations called, in order.
    QStringList operations() const
    {
        QStringList names;
        for (const Call &call : calls)
            names.append(call.operation);
        return names;
    }

    QList<Call> calls;
    QList<Event> events;
    // Answers whether the SDK's screens are gone when a call comes; unset, they count as showing.
    std::function<bool()> screensGone;

private:
    void note(const QString &operation)
    {
        Call call;
        call.operation = operation;
        note(std::move(call));
    }
    void note(Call call)
    {
        call.screensGone = screensGone && screensGone();
        call.onMainThread = MainQueue::isMainThread();
        calls.append(std::move(call));
    }
};

} // namespace kelvo::test
