#pragma once

#include "api/records/BaseResponse.h"
#include "api/records/LivenessLink.h"
#include "api/records/OauthInformation.h"
#include "api/records/Register.h"
#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// Registration, token refresh, the liveness link and two checks. Its session keeps the
// platform's default time-outs; the set it is given is stored and not applied.
class UserService {
public:
    explicit UserService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);
    UserService(UserService &&) noexcept;
    UserService &operator=(UserService &&) noexcept;
    ~UserService();

    // POST "/users" with a JSON body.
    void registerUser(const QString &nationalCode, const QString &nationalCardSerialNumber,
                      SuccessCallback<BaseResponse<Register>> successCallback, FailureCallback failureCallback);
    // POST "/oauth/token", form body, Basic authorisation with the application credentials.
    void refreshToken(const QString &refreshToken, SuccessCallback<OauthInformation> successCallback,
                      FailureCallback failureCallback);
    // GET "/link/liveness".
    void getLink(SuccessCallback<BaseResponse<LivenessLink>> successCallback, FailureCallback failureCallback);
    // GET "/livenessCheck".
    void checkLiveness(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback);
    // GET "/identify".
    void identify(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback);

    const std::optional<TimeoutConfig> &timeoutConfig() const { return m_timeoutConfig; }
    // The request sender, built on first use and then kept.
    Network &network();

private:
    std::optional<TimeoutConfig> m_timeoutConfig;
    std::unique_ptr<Network> m_network;
};

} // namespace kelvo
