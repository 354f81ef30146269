// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QFont>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace kelvo {

enum class FontName { yekan };
QString rawValue(FontName name);
std::optional<FontName> fontName(const QString &rawValue);

// A font family of the SDK: its three faces and its name.
class Font {
public:
    virtual ~Font() = default;
    virtual QFont normal() const = 0;
    virtual QFont bold() const = 0;
    virtual QFont italic() const = 0;
    virtual FontName name() const = 0;
};

// The Yekan Bakh family. Creating one registers its three font files from the SDK's resources
// (Heavy, Medium, Regular); a face whose file could not be registered falls back to the system
// font at 12 (of the same weight).
class Yekan final : public Font {
public:
    Yekan();
    QFont normal() const override; // YekanBakh-Regular, 18
    QFont bold() const override;   // YekanBakh-Heavy, 18
    QFont italic() const override; // YekanBakh-Medium, 18
    FontName name() const override { return FontName::yekan; }
};

// A family the host chose, installed on the system or added by the host, with the faces and
// sizes of Yekan; characters it lacks (Persian letters in a Latin family) come from Yekan.
// It stands in for the SDK's family: its name() is Yekan's, so saving it keeps the SDK's own for
// later runs.
class HostFont final : public Font {
public:
    explicit HostFont(QString family);
    QFont normal() const override;
    QFont bold() const override;
    QFont italic() const override;
    FontName name() const override { return FontName::yekan; }

private:
    QFont face(QFont::Weight weight, const QFont &fallback) const;

    QString m_family;
    Yekan m_yekan;
};

// A new font family of that name.
std::unique_ptr<Font> font(FontName name);

// The SDK's resource folder of font files.
inline constexpr const char *fontBundle = ":/kelvo/fonts";

// Registers the font file `fileName` of `bundle` (a resource or file folder) for this process.
// Failures are reported as single console lines, each once per file and process, and leave the
// file unregistered; a file registered before is not registered again. Returns whether the file's font is available.
bool registerFont(const QString &fileName, const QString &bundle = QString::fromLatin1(fontBundle));
// The family name of a registered font file, if it is registered.
std::optional<QString> registeredFamily(const QString &fileName,
                                        const QString &bundle = QString::fromLatin1(fontBundle));

// The system font the SDK falls back on: the open Persian typeface shipped in its resources
// (Vazirmatn), so that Persian text never shows as empty boxes.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);

// The setting that scales every text of the SDK's screens, for people who need larger text.
inline constexpr const char *textScaleKey = "KelvoTextScale";
// The factor every font size of the SDK is multiplied by: the setting "KelvoTextScale", read at
// each call (a change shows on the screens built after it), 1.0 when unset or not a number, and
// held to 1.0–2.0.
double textScale();

// `font` at `size` (in device-independent pixels, the unit of the SDK's layout constants) times
// textScale().
QFont withSize(QFont font, double size);
// The size of `widget`'s own font before textScale() (the size to give withSize() again), or
// `fallback` when the widget was given no font. A size in points (from a form) is taken as it is.
double fontSize(const QWidget *widget, double fallback);

} // namespace kelvo
