// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace kelvo {

// Where the server lives. Both cases resolve to the address the host passed at entry; no
// address is built into the SDK.
class APIEnvironment {
public:
    enum Case { production, debug };

    constexpr APIEnvironment(Case value) : m_value(value) {}
    constexpr Case value() const { return m_value; }
    QString url() const;

private:
    Case m_value;
};

// The environment every service uses.
inline constexpr APIEnvironment apiEnv = APIEnvironment::production;

// The server paths, appended to the base address as they are.
class Endpoints {
public:
    enum Case { upload, stream, registerUser, refreshToken, uploadSignature, uploadLiveness, livenessCheck, identify };

    constexpr Endpoints(Case value) : m_value(value) {}
    constexpr Case value() const { return m_value; }
    QString string() const;

private:
    Case m_value;
};

} // namespace kelvo
