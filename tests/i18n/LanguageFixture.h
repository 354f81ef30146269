// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "TestSupport.h"

#include "i18n/LanguageManager.h"
#include "i18n/LocalizationHooks.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Each test starts with empty settings, no localisation hooks and a left-to-right application.
class LanguageFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        kelvo::removeLocalizationHooks();
        kelvo::LanguageManager::setRootViewControllerHook({});
        kelvo::LanguageManager::setContentDirectionHook({});
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    kelvo::LanguageManager &manager = kelvo::LanguageManager::shared();
    kelvo::test::SettingsSandbox sandbox;
};
