// SPDX-License-Identifier: Apache-2.0
#include "ui/theme/Font.h"

#include "core/Log.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <QRawFont>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

const QString failurePrefix = QStringLiteral("UIFont+:  Failed to register font - ");

QHash<QString, QString> &registeredFiles()
{
    // Maps the full path of each registered file to the first family name the font database gave
    // it; registeredFamily() reads it and registerFont() uses it to skip a second registration.
    static QHash<QString, QString> families; // path -> family
    return families;
}

// Prints a registration failure once per file and process: every control's set-up asks for the
// family again, and a missing file would otherwise repeat its line on every screen.
void reportFailure(const QString &path, const QString &what)
{
    static QSet<QString> reported;
    // The key joins path and message, so a file that fails in two different ways prints each line
    // once.
    const QString key = path + QLatin1Char('\n') + what;
    if (reported.contains(key))
        return;
    reported.insert(key);
    consoleLine(failurePrefix + what);
}

QString pathOf(const QString &fileName, const QString &bundle)
{
    return QDir(bundle).filePath(fileName);
}

struct Face {
    const char *file;
    QFont::Weight weight;
};
const Face heavy{"Yekan_Bakh_Heavy.ttf", QFont::Black};
const Face medium{"Yekan_Bakh_Medium.ttf", QFont::Medium};
const Face regular{"Yekan_Bakh_Regular.ttf", QFont::Normal};

QFont face(const Face &wanted)
{
    // Uses the family only if the file was registered, which the Yekan constructor does; before
    // that, or after a failure, the face is the system font at 12 of the same weight.
    if (const auto family = registeredFamily(QString::fromLatin1(wanted.file))) {
        QFont font(*family);
        font.setWeight(wanted.weight);
        return withSize(font, 18);
    }
    return systemFont(12, wanted.weight);
}

} // namespace

QString rawValue(FontName)
{
    return QStringLiteral("yekan");
}

std::optional<FontName> fontName(const QString &rawValue)
{
    if (rawValue == QLatin1String("yekan"))
        return FontName::yekan;
    return std::nullopt;
}

std::unique_ptr<Font> font(FontName)
{
    return std::make_unique<Yekan>();
}

bool registerFont(const QString &fileName, const QString &bundle)
{
    const QString path = pathOf(fileName, bundle);
    if (fileName.isEmpty() || !QFile::exists(path)) {
        reportFailure(path, QStringLiteral("path for resource not found."));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportFailure(path, QStringLiteral("font data could not be loaded."));
        return false;
    }
    const QByteArray data = file.readAll();
    if (data.isEmpty()) {
        reportFailure(path, QStringLiteral("data provider could not be loaded."));
        return false;
    }
    // The data must parse as a font before it is added, so a file that exists but is not a font
    // reports its own line.
    if (!QRawFont(data, 12).isValid()) {
        reportFailure(path, QStringLiteral("font could not be loaded."));
        return false;
    }
    // The checks above still run on every call; only the database registration is skipped when the
    // path is already known.
    if (registeredFiles().contains(path))
        return true;
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    // A rejected registration, or one that yields no family, returns false without a console line.
    if (families.isEmpty())
        return false;
    registeredFiles().insert(path, families.first());
    return true;
}

std::optional<QString> registeredFamily(const QString &fileName, const QString &bundle)
{
    const auto found = registeredFiles().constFind(pathOf(fileName, bundle));
    if (found == registeredFiles().constEnd())
        return std::nullopt;
    return *found;
}

Yekan::Yekan()
{
    for (const Face *wanted : {&heavy, &medium, &regular})
        registerFont(QString::fromLatin1(wanted->file));
}

QFont Yekan::normal() const
{
    return face(regular);
}

QFont Yekan::bold() const
{
    return face(heavy);
}

QFont Yekan::italic() const
{
    return face(medium);
}

HostFont::HostFont(QString family) : m_family(std::move(family)) {}

// Starts from Yekan's face so its settings carry over; the family list puts the host family first
// and Yekan's after it, so glyphs the host family lacks come from Yekan.
QFont HostFont::face(QFont::Weight weight, const QFont &fallback) const
{
    QFont font = fallback;
    font.setFamilies({m_family, fallback.family()});
    font.setWeight(weight);
    return withSize(font, 18);
}

QFont HostFont::normal() const
{
    return face(QFont::Normal, m_yekan.normal());
}

QFont HostFont::bold() const
{
    return face(QFont::Black, m_yekan.bold());
}

QFont HostFont::italic() const
{
    return face(QFont::Medium, m_yekan.italic());
}

QFont systemFont(double size, QFont::Weight weight)
{
    // Runs once per process, on the first call: all three files are added, and the family of the
    // first one that registers with a name is kept; if none load, the default QFont is used.
    static const QString family = [] {
        QString name;
        for (const char *file : {"Vazirmatn-Regular.ttf", "Vazirmatn-Medium.ttf", "Vazirmatn-Bold.ttf"}) {
            const QString path = pathOf(QString::fromLatin1(file), QString::fromLatin1(fontBundle));
            QFile font(path);
            if (!font.open(QIODevice::ReadOnly))
                continue;
            const int id = QFontDatabase::addApplicationFontFromData(font.readAll());
            if (id >= 0 && name.isEmpty() && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                name = QFontDatabase::applicationFontFamilies(id).first();
        }
        return name;
    }();
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setWeight(weight);
    return withSize(font, size);
}

double textScale()
{
    bool ok = false;
    const double scale = Settings::value(QString::fromLatin1(textScaleKey), 1.0).toDouble(&ok);
    if (!ok || !std::isfinite(scale))
        return 1.0;
    return std::clamp(scale, 1.0, 2.0);
}

QFont withSize(QFont font, double size)
{
    // Size 18 at scale 1.5 gives 27 pixels; the lower bound of 1 keeps a zero or negative result
    // from reaching setPixelSize.
    font.setPixelSize(std::max(1, int(std::lround(size * textScale()))));
    return font;
}

double fontSize(const QWidget *widget, double fallback)
{
    if (!widget || !widget->testAttribute(Qt::WA_SetFont))
        return fallback;
    const QFont &font = widget->font();
    // Undoes the current scale: 27 pixels at scale 1.5 reads as 18. A font set in points has no
    // pixel size, so its point size is returned unscaled.
    return font.pixelSize() > 0 ? font.pixelSize() / textScale() : font.pointSizeF();
}

} // namespace kelvo
