// SPDX-License-Identifier: Apache-2.0
#include "api/records/TimeoutConfig.h"

#include "api/records/Decode.h"

namespace kelvo {

// Reads the three values in seconds. A field left empty here is replaced by 60 seconds in
// Service::sessionConfiguration under connectAndWrite, and so is a value of 0 or below.
std::optional<TimeoutConfig> TimeoutConfig::decode(const QJsonObject &object)
{
    TimeoutConfig r;
    records::read(object, "connect", r.connect);
    records::read(object, "read", r.read);
    records::read(object, "write", r.write);
    return r;
}

// Each kind of request has its own nested TimeoutConfig, read under its own key. QJsonObject
// lookups are exact, so the keys must match the server's "TimeOut" spelling.
std::optional<HttpTimeOutConfig> HttpTimeOutConfig::decode(const QJsonObject &object)
{
    HttpTimeOutConfig r;
    records::read(object, "identifyTimeOut", r.identifyTimeOut);
    records::read(object, "livenessTimeOut", r.livenessTimeOut);
    records::read(object, "normalTimeOut", r.normalTimeOut);
    records::read(object, "registerTimeOut", r.registerTimeOut);
    records::read(object, "uploadTimeOut", r.uploadTimeOut);
    return r;
}

} // namespace kelvo
