// SPDX-License-Identifier: Apache-2.0
#pragma once

// Every record the server's replies decode into, and decodeRecord<R>() to decode them.

#include "api/records/BaseResponse.h"
#include "api/records/Config.h"
#include "api/records/CreatedAt.h"
#include "api/records/Decode.h"
#include "api/records/Link.h"
#include "api/records/LivenessLink.h"
#include "api/records/Logs.h"
#include "api/records/OauthInformation.h"
#include "api/records/RecordingMode.h"
#include "api/records/Register.h"
#include "api/records/Roles.h"
#include "api/records/StringResponse.h"
#include "api/records/TimeoutConfig.h"
#include "api/records/User.h"
