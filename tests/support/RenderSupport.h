// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace kelvo::test {

// Render tests draw their screens in a child process per language (texts are resolved once per
// process); the child learns its language from this variable.
inline constexpr const char *renderLanguageVariable = "KELVO_RENDER_LANGUAGE";

// Where renders go: KELVO_UI_RENDERS when set, else `fallback` (the build's own folder).
QString renderDir(const QString &fallback);

// Not blank: more than a handful of colours.
bool looksDrawn(const QImage &image);

// Runs this test program once per language (fa, en) with only the `childSuite` tests, offscreen and
// with the SDK's console quiet, then checks that every "<prefix><name>-<theme>-<language>.png" the
// children were to draw in `dir` exists and is drawn. Reports through GoogleTest.
void renderEveryLanguage(const QString &childSuite, const QString &dir, const QString &prefix, const QStringList &names,
                         int timeoutMilliseconds);

} // namespace kelvo::test
