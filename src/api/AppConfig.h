// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/Config.h"

#include <QString>

#include <optional>
#include <shared_mutex>

namespace kelvo {

// The process-wide store of the server address the host passed at entry and the configuration
// the server sent at registration. Neither is persisted.
//
// Safe from any thread: reads overlap, a write runs alone, and every read hands out a copy, so a
// reader sees either the old or the new value, never a mixture.
class AppConfig {
public:
    // The one instance, created on first use and never destroyed.
    static AppConfig &sharedInstance();

    AppConfig(const AppConfig &) = delete;
    AppConfig &operator=(const AppConfig &) = delete;

    // The server-sent configuration; absent until a registration stores one. Storing an absent
    // value clears it.
    std::optional<Config> config() const;
    void setConfig(std::optional<Config> config);

    // The server address. Read before the host's entry has set it, it is the empty text.
    QString serverPath() const;
    void setServerPath(QString serverPath);

private:
    AppConfig() = default;

    mutable std::shared_mutex m_mutex;
    std::optional<Config> m_config;
    std::optional<QString> m_serverPath;
};

} // namespace kelvo
