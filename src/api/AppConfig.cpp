// SPDX-License-Identifier: Apache-2.0
#include "api/AppConfig.h"

#include <mutex>

namespace kelvo {

AppConfig &AppConfig::sharedInstance()
{
    // Deliberately leaked: readers on other threads may still reach it while the process exits.
    static AppConfig *instance = new AppConfig;
    return *instance;
}

std::optional<Config> AppConfig::config() const
{
    std::shared_lock lock(m_mutex);
    return m_config;
}

void AppConfig::setConfig(std::optional<Config> config)
{
    std::unique_lock lock(m_mutex);
    m_config = std::move(config);
}

QString AppConfig::serverPath() const
{
    std::shared_lock lock(m_mutex);
    return m_serverPath.value_or(QString());
}

void AppConfig::setServerPath(QString serverPath)
{
    std::unique_lock lock(m_mutex);
    m_serverPath = std::move(serverPath);
}

} // namespace kelvo
