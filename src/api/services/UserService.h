// SPDX-License-Identifier: Apache-2.0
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
class UserService : public Service {
public:
    explicit UserService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);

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
};

} // namespace kelvo
