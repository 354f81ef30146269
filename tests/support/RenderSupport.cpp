// SPDX-License-Identifier: Apache-2.0
#include "RenderSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace kelvo::test {

QString renderDir(const QString &fallback)
{
    const QString fromEnvironment = qEnvironmentVariable("KELVO_UI_RENDERS");
    return fromEnvironment.isEmpty() ? fallback : fromEnvironment;
}

bool looksDrawn(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 8)
                return true;
        }
    }
    return false;
}

void renderEveryLanguage(const QString &childSuite, const QString &dir, const QString &prefix, const QStringList &names,
                         int timeoutMilliseconds)
{
    for (const QString &language : {QStringLiteral("fa"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(renderLanguageVariable), language);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kelvo=false"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=%1.*").arg(childSuite)});
        ASSERT_TRUE(child.waitForFinished(timeoutMilliseconds));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            for (const QString &name : names) {
                const QString path =
                    QDir(dir).filePath(QStringLiteral("%1%2-%3-%4.png").arg(prefix, name, theme, language));
                SCOPED_TRACE(path.toStdString());
                const QImage image(path);
                ASSERT_FALSE(image.isNull());
                EXPECT_TRUE(looksDrawn(image));
            }
        }
    }
}

} // namespace kelvo::test
