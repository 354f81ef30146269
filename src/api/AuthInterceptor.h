// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/network/RequestInterceptor.h"
#include "api/records/OauthInformation.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace kelvo {

class UserService;

// The OAuth tokens of the current run, and the interceptor inside every HTTP session of the
// SDK: the bearer and the refresh of docs/protocol.md §3 "Authorization" and
// §5 "Tokens and their refresh: `POST /oauth/token`".
//
// Several 401s at once share one refresh: while a refresh is in flight, every further 401
// waits for its outcome and is resent (or fails) with it.
class AuthInterceptor final : public RequestInterceptor {
public:
    static AuthInterceptor &sharedInstance();

    AuthInterceptor(const AuthInterceptor &) = delete;
    AuthInterceptor &operator=(const AuthInterceptor &) = delete;

    // A copy of the stored tokens, or nothing. Safe from any thread: reads overlap, a write runs alone.
    // Tokens belong to the server they were stored for (the server address of the run at that
    // moment): the refresh token and the client credentials go to that server only.
    std::optional<OauthInformation> oauthInformation() const;
    void setOauthInformation(std::optional<OauthInformation> oauthInformation);

    // The end of a run: the tokens are forgotten, the refresh service (its session, its address,
    // its requests) is dropped, and a refresh still in flight is disowned: what it brings back is
    // never stored.
    void endRun();

    void adapt(const QNetworkRequest &request, HttpSession &session,
               std::function<void(QNetworkRequest)> completion) override;
    void retry(const FailedRequest &request, HttpSession &session, const HttpError &error,
               std::function<void(RetryResult)> completion) override;

    // Completes with true when new tokens were stored, false otherwise; sends nothing when no
    // refresh token is held.
    void refreshToken(std::function<void(bool)> completion);

    // Whether the address is the token request's ("ends with /oauth/token").
    static bool isTokenRequest(const QString &address);

private:
    AuthInterceptor();
    ~AuthInterceptor() override;
    UserService &userService();
    void refreshFinished(bool succeeded);
    quint64 currentRun() const;

    mutable std::shared_mutex m_queue;
    std::optional<OauthInformation> m_oauthInformation;
    QString m_tokenServer; // the server address the tokens were stored for (empty: none known)
    quint64 m_run = 0;     // counts endRun(): a refresh of an earlier run stores nothing

    std::mutex m_refreshMutex;
    std::unique_ptr<UserService> m_userService;
    QString m_userServiceAddress;
    std::vector<std::function<void(bool)>> m_waiting; // non-empty while a refresh is in flight
};

} // namespace kelvo
