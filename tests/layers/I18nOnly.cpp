// SPDX-License-Identifier: Apache-2.0
// A program built on the i18n layer alone (core below it), as a command-line tool of a host would
// use it: it runs on QCoreApplication and loads no GUI library (CheckGuiFree.cmake looks).
#include "core/Settings.h"
#include "i18n/LanguageManager.h"
#include "i18n/Localized.h"
#include "i18n/NumberConversion.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir settings;
    kelvo::Settings::useFile(settings.filePath(QStringLiteral("settings.ini")));

    kelvo::LanguageManager::shared().setLanguage(kelvo::Languages::en);
    const QString text = kelvo::localized(QStringLiteral("CANCEL")) + u' '
                         + kelvo::toEnglishNumber(QStringLiteral("\u06f1\u06f2\u06f3"));
    std::puts(qPrintable(text));
    return text == QStringLiteral("Cancel 123") ? 0 : 1;
}
