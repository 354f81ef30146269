// SPDX-License-Identifier: Apache-2.0
#include "RenderSupport.h"

#include "core/Settings.h"
#include "ui/theme/Font.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace kelvo::test {

QString renderDir(const QString &fallback)
{
    // An unset or empty KELVO_UI_RENDERS both fall back to `fallback`.
    const QString fromEnvironment = qEnvironmentVariable("KELVO_UI_RENDERS");
    return fromEnvironment.isEmpty() ? fallback : fromEnvironment;
}

// An image counts as drawn once more than eight distinct colours turn up among the pixels sampled
// at every third column of every third row, so a blank or single-colour image fails. A 390×844
// image gives at most 130×282 samples, and the scan returns at the ninth colour it meets.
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

double applyRenderTextScale()
{
    bool ok = false;
    // When the variable is unset or is not a number, `ok` stays false: 1.0 is returned and the
    // settings are left alone. For "1.5", 1.5 is stored under the text scale key and returned.
    const double scale = qEnvironmentVariable(renderTextScaleVariable).toDouble(&ok);
    if (!ok)
        return 1.0;
    Settings::setValue(QString::fromLatin1(textScaleKey), scale);
    return scale;
}

QStringList renderThemes()
{
    // Only light is rendered at a scaled text size; renderEveryLanguage expects the same themes
    // when it looks for the files.
    if (qEnvironmentVariableIsEmpty(renderTextScaleVariable))
        return {QStringLiteral("light"), QStringLiteral("dark")};
    return {QStringLiteral("light")};
}

QString renderSuffix()
{
    const QString scale = qEnvironmentVariable(renderTextScaleVariable);
    // The child's own string is used as it stands: "1.5" gives "-1.5x", the suffix the parent
    // builds from the number it passed down.
    return scale.isEmpty() ? QString() : QStringLiteral("-%1x").arg(scale);
}

namespace {

// The SDK's own buttons (kelvo::Button), which elide a title that does not fit.
bool isButton(const QWidget *widget)
{
    // Tested by class name, so no declaration of the button type is needed here.
    return widget->inherits("kelvo::Button");
}

QString describe(const QWidget *widget)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (isButton(widget))
        text = static_cast<const QAbstractButton *>(widget)->text();
    // Gives the object name (the class name when there is none), up to 40 characters of the text,
    // then the class name.
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                            : widget->objectName(),
             text.left(40), QString::fromLatin1(widget->metaObject()->className()));
}

// What the text itself needs and has, or an empty text when it fits.
QString cutOff(const QWidget *widget)
{
    const QFontMetrics metrics(widget->font());
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().trimmed().isEmpty())
            return {};
        // Each comparison below allows one pixel of rounding.
        const int frame = 2 * (label->margin() + label->frameWidth());
        const int width = label->contentsRect().width() - frame;
        const int height = label->contentsRect().height() - frame;
        if (label->wordWrap()) {
            // A wrapped label is too short when its height for its current width exceeds its
            // height: for example, needing 42 px with 40 px is reported.
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                return QStringLiteral("needs %1 px of height, has %2").arg(needed).arg(label->height());
            // A word longer than the line runs out of the label.
            const QString plain = Qt::mightBeRichText(label->text())
                                      ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                      : label->text();
            // Markup is turned into plain text first, so that tags are not measured as words.
            for (const QString &word : plain.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                if (metrics.horizontalAdvance(word) > width + 1)
                    return QStringLiteral("the word \"%1\" needs %2 px, the line has %3")
                        .arg(word)
                        .arg(metrics.horizontalAdvance(word))
                        .arg(width);
            }
            return {};
        }
        // An unwrapped label needs its size hint's width minus the frame, and one line of the font
        // in height.
        const QSize needed = label->sizeHint() - QSize(frame, frame);
        if (needed.width() > width + 1 || metrics.height() > height + 1)
            return QStringLiteral("needs %1x%2 px, has %3x%4")
                .arg(needed.width())
                .arg(metrics.height())
                .arg(width)
                .arg(height);
        return {};
    }
    if (isButton(widget)) {
        if (static_cast<const QAbstractButton *>(widget)->text().isEmpty())
            return {};
        // A button that never sets titleFits reads as false and is reported as elided.
        if (!widget->property("titleFits").toBool())
            return QStringLiteral("its title is elided at %1 px").arg(widget->width());
        if (metrics.height() > widget->height())
            return QStringLiteral("its title is %1 px high, the button %2").arg(metrics.height()).arg(widget->height());
    }
    return {};
}

} // namespace

// Looks only at labels and SDK buttons visible relative to `root` with a non-empty size. Each of
// them is reported at most once: either its text is cut off, or it reaches outside the first
// holder found, going up from its parent.
QStringList clippedTexts(const QWidget *root)
{
    QStringList found;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || widget->width() <= 0 || widget->height() <= 0)
            continue;
        if (!qobject_cast<const QLabel *>(widget) && !isButton(widget))
            continue;
        if (const QString what = cutOff(widget); !what.isEmpty()) {
            found.append(describe(widget) + QStringLiteral(": ") + what);
            continue;
        }
        // Every widget up to the root clips what it holds; what a scroll area holds is reached by
        // scrolling.
        for (const QWidget *holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
            // A holder that is a scroll area's viewport ends the climb, because its content can
            // lie outside it and be scrolled into view.
            if (const auto *area = qobject_cast<const QAbstractScrollArea *>(holder->parentWidget());
                area && area->viewport() == holder)
                break;
            const QRect inHolder(widget->mapTo(holder, QPoint(0, 0)), widget->size());
            // One pixel of slack on each side.
            if (!holder->rect().adjusted(-1, -1, 1, 1).contains(inHolder)) {
                found.append(describe(widget)
                             + QStringLiteral(": reaches outside %1 (%2,%3 %4x%5 in %6x%7)")
                                   .arg(describe(holder))
                                   .arg(inHolder.x())
                                   .arg(inHolder.y())
                                   .arg(inHolder.width())
                                   .arg(inHolder.height())
                                   .arg(holder->width())
                                   .arg(holder->height()));
                break;
            }
            // Holders above `root` are not checked.
            if (holder == root)
                break;
        }
    }
    return found;
}

void renderEveryLanguage(const QString &childSuite, const QString &dir, const QString &prefix, const QStringList &names,
                         int timeoutMilliseconds, double textScale)
{
    // In a child, the parent's test is not run again.
    if (!qEnvironmentVariableIsEmpty(renderLanguageVariable))
        GTEST_SKIP();
    // Runs this test program twice, once per language, with only `childSuite` selected. It then
    // checks each child's exit code and that every expected picture exists and looks drawn.
    ASSERT_TRUE(QDir().mkpath(dir));
    std::printf("Renders of %s at %gx the text size: %s\n", qPrintable(childSuite), textScale, qPrintable(dir));
    const bool scaled = textScale != 1.0;
    const QString suffix = scaled ? QStringLiteral("-%1x").arg(textScale) : QString();
    // One child per language, both at once: most of a child's time goes on waiting for fades and
    // for the server, so the two share the machine well.
    const QStringList languages = {QStringLiteral("fa"), QStringLiteral("en")};
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString &language : languages) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(renderLanguageVariable), language);
        // Offscreen rendering needs no display, and the SDK's console lines are silenced in the
        // children.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kelvo=false"));
        // When the text is not scaled, the variable is removed, so a value inherited from the
        // parent's environment cannot scale the child.
        if (scaled)
            environment.insert(QString::fromLatin1(renderTextScaleVariable), QString::number(textScale));
        else
            environment.remove(QString::fromLatin1(renderTextScaleVariable));
        child->setProcessEnvironment(environment);
        // The children's error output goes straight to this console; their standard output is kept
        // to be shown when a child fails.
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=%1.*").arg(childSuite)});
        children.push_back(std::move(child));
    }
    for (qsizetype i = 0; i < languages.size(); ++i) {
        const QString &language = languages[i];
        QProcess &child = *children[size_t(i)];
        SCOPED_TRACE(language.toStdString());
        // A child that does not finish in time ends the whole check here, before any later
        // language is examined.
        ASSERT_TRUE(child.waitForFinished(timeoutMilliseconds));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        const QStringList themes = scaled ? QStringList{QStringLiteral("light")}
                                          : QStringList{QStringLiteral("light"), QStringLiteral("dark")};
        for (const QString &theme : themes) {
            for (const QString &name : names) {
                const QString path =
                    QDir(dir).filePath(QStringLiteral("%1%2-%3-%4%5.png").arg(prefix, name, theme, language, suffix));
                SCOPED_TRACE(path.toStdString());
                const QImage image(path);
                // A missing or unreadable file loads as a null image.
                ASSERT_FALSE(image.isNull());
                EXPECT_TRUE(looksDrawn(image));
            }
        }
    }
}

} // namespace kelvo::test
