// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace kelvo::test {

// Render tests draw their screens in a child process per language (texts are resolved once per
// process); the child learns its language from this variable.
inline constexpr const char *renderLanguageVariable = "KELVO_RENDER_LANGUAGE";
// ... and the text scale ("KelvoTextScale") it draws at from this one (unset: 1).
inline constexpr const char *renderTextScaleVariable = "KELVO_RENDER_TEXT_SCALE";

// What a render child draws in: the text scale it was given (written into the SDK's settings, so
// call it again after anything that resets them), the themes it draws (at a scale above 1 the
// light one only) and the end of its file names ("-2x" at twice the size, else nothing).
double applyRenderTextScale();
QStringList renderThemes();
QString renderSuffix();

// Every piece of text under `root` that is cut off: a label whose text needs more height or width
// than it has, a kelvo::Button whose title is elided or taller than the button, or either of them
// reaching outside a widget that holds it. One line each, naming the widget; empty when none is.
QStringList clippedTexts(const QWidget *root);

// Where renders go: KELVO_UI_RENDERS when set, else `fallback` (the build's own folder).
QString renderDir(const QString &fallback);

// Not blank: more than a handful of colours.
bool looksDrawn(const QImage &image);

// In the parent test (skipped in a child): runs this test program once per language (fa, en) with only the `childSuite` tests, offscreen and
// with the SDK's console quiet, at `textScale`, then checks that every
// "<prefix><name>-<theme>-<language><suffix>.png" the children were to draw in `dir` exists and is
// drawn. Reports through GoogleTest.
void renderEveryLanguage(const QString &childSuite, const QString &dir, const QString &prefix, const QStringList &names,
                         int timeoutMilliseconds, double textScale = 1.0);

} // namespace kelvo::test
