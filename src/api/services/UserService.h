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
// platform's default time-outs; the set it is given is stored and not applied
// (docs/protocol.md §13 "Time-outs").
class UserService : public Service {
public:
    explicit UserService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);

    // docs/protocol.md §4 "Registration: `POST /users`".
    void registerUser(const QString &nationalCode, const QString &nationalCardSerialNumber,
                      SuccessCallback<BaseResponse<Register>> successCallback, FailureCallback failureCallback);
    // docs/protocol.md §5 "Tokens and their refresh: `POST /oauth/token`".
    void refreshToken(const QString &refreshToken, SuccessCallback<OauthInformation> successCallback,
                      FailureCallback failureCallback);
    // docs/protocol.md §8 "Liveness link: `GET /link/liveness`".
    void getLink(SuccessCallback<BaseResponse<LivenessLink>> successCallback, FailureCallback failureCallback);
    // docs/protocol.md §11 "Liveness check: `GET /livenessCheck`".
    void checkLiveness(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback);
    // docs/protocol.md §12 "Identify: `GET /identify`".
    void identify(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback);
};

} // namespace kelvo
