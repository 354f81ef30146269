// SPDX-License-Identifier: Apache-2.0
#include "api/AuthInterceptor.h"

#include "api/AppConfig.h"
#include "api/network/Endpoints.h"
#include "api/network/OriginPolicy.h"
#include "api/services/UserService.h"
#include "core/Log.h"

#include <QUrl>

namespace kelvo {

namespace {

QByteArray bearer(const QString &accessToken)
{
    return "bearer " + accessToken.toUtf8();
}

} // namespace

AuthInterceptor &AuthInterceptor::sharedInstance()
{
    // Never destroyed: sessions may still refer to it while the process ends.
    static AuthInterceptor *instance = new AuthInterceptor;
    return *instance;
}

AuthInterceptor::AuthInterceptor() = default;
AuthInterceptor::~AuthInterceptor() = default;

std::optional<OauthInformation> AuthInterceptor::oauthInformation() const
{
    std::shared_lock lock(m_queue);
    return m_oauthInformation;
}

void AuthInterceptor::setOauthInformation(std::optional<OauthInformation> oauthInformation)
{
    const QString server = AppConfig::sharedInstance().serverPath();
    std::unique_lock lock(m_queue);
    m_oauthInformation = std::move(oauthInformation);
    m_tokenServer = m_oauthInformation ? server : QString();
}

quint64 AuthInterceptor::currentRun() const
{
    std::shared_lock lock(m_queue);
    return m_run;
}

void AuthInterceptor::endRun()
{
    std::unique_ptr<UserService> service;
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard refreshLock(m_refreshMutex);
        waiting.swap(m_waiting);
        std::unique_lock lock(m_queue);
        m_oauthInformation.reset();
        m_tokenServer.clear();
        ++m_run;
        service = std::move(m_userService);
        m_userServiceAddress.clear();
    }
    // Outside the locks: the requests that waited for a refresh fail, and the service's own
    // refresh, still running, is cancelled.
    for (auto &completion : waiting) {
        if (completion)
            completion(false);
    }
    service.reset();
}

bool AuthInterceptor::isTokenRequest(const QString &address)
{
    return address.endsWith(Endpoints(Endpoints::refreshToken).string());
}

void AuthInterceptor::adapt(const QNetworkRequest &request, HttpSession &,
                            std::function<void(QNetworkRequest)> completion)
{
    const QUrl url = request.url();
    if (url.isEmpty() || isTokenRequest(url.toString(QUrl::FullyEncoded))) {
        completion(request);
        return;
    }
    QNetworkRequest adapted = request;
    if (const auto tokens = oauthInformation(); tokens && tokens->accessToken)
        adapted.setRawHeader("Authorization", bearer(*tokens->accessToken));
    completion(std::move(adapted));
}

void AuthInterceptor::retry(const FailedRequest &request, HttpSession &, const HttpError &,
                            std::function<void(RetryResult)> completion)
{
    const int status = request.statusCode;
    if (status == 0 || request.retryCount != 0 || (status >= 200 && status <= 299) || status != 401
        || isTokenRequest(request.request.url().toString(QUrl::FullyEncoded))) {
        completion(RetryResult::doNotRetry);
        return;
    }
    // Sent with a token that a finished refresh has replaced since: resend with the current one.
    bool replaced = false;
    {
        std::lock_guard lock(m_refreshMutex);
        const auto tokens = oauthInformation();
        replaced = m_waiting.empty() && tokens && tokens->accessToken
                   && request.request.rawHeader("Authorization") != bearer(*tokens->accessToken);
    }
    if (replaced) {
        completion(RetryResult::retry);
        return;
    }
    refreshToken([completion = std::move(completion)](bool refreshed) {
        completion(refreshed ? RetryResult::retry : RetryResult::doNotRetry);
    });
}

UserService &AuthInterceptor::userService()
{
    // Built on first use; built again when the host has since pointed the SDK at another
    // server, so that the refresh goes where the rest of the run goes.
    const QString address = apiEnv.url();
    if (!m_userService || m_userServiceAddress != address) {
        m_userServiceAddress = address;
        std::optional<TimeoutConfig> normal;
        if (const auto config = AppConfig::sharedInstance().config(); config && config->httpTimeOutConfig)
            normal = config->httpTimeOutConfig->normalTimeOut;
        m_userService = std::make_unique<UserService>(normal);
    }
    return *m_userService;
}

void AuthInterceptor::refreshToken(std::function<void(bool)> completion)
{
    std::optional<OauthInformation> tokens;
    QString server;
    {
        std::shared_lock lock(m_queue);
        tokens = m_oauthInformation;
        server = m_tokenServer;
    }
    if (!tokens || !tokens->refreshToken) {
        if (completion)
            completion(false);
        return;
    }
    // The refresh token and the client credentials go only to the server that issued the tokens.
    if (!server.isEmpty() && OriginPolicy::origin(QUrl(server)) != OriginPolicy::origin(QUrl(apiEnv.url()))) {
        consoleLine(QStringLiteral("Token refresh skipped: the tokens belong to another server than %1.")
                        .arg(QUrl(apiEnv.url())
                                 .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                                 .toString()));
        if (completion)
            completion(false);
        return;
    }
    quint64 run = 0;
    {
        std::lock_guard lock(m_refreshMutex);
        m_waiting.push_back(std::move(completion));
        if (m_waiting.size() > 1)
            return; // a refresh is already in flight: wait for its outcome
        std::shared_lock queueLock(m_queue);
        run = m_run;
    }
    userService().refreshToken(
        *tokens->refreshToken,
        [this, run](std::optional<OauthInformation> refreshed) {
            if (run != currentRun())
                return; // the run that asked has ended: its tokens are not brought back
            if (!refreshed || !refreshed->accessToken) {
                // An accepted reply without tokens (for example a 400 or 503 body) is a failed
                // refresh: the tokens held so far stay.
                consoleLine(QStringLiteral("Token refresh failed: the reply carries no access token."));
                refreshFinished(false);
                return;
            }
            setOauthInformation(std::move(refreshed));
            refreshFinished(true);
        },
        [this, run](const Error &error) {
            if (run != currentRun())
                return;
            consoleLine(error.localizedDescription());
            refreshFinished(false);
        });
}

void AuthInterceptor::refreshFinished(bool succeeded)
{
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard lock(m_refreshMutex);
        waiting.swap(m_waiting);
    }
    for (auto &completion : waiting) {
        if (completion)
            completion(succeeded);
    }
}

} // namespace kelvo
