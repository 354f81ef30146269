// SPDX-License-Identifier: Apache-2.0
#include "api/records/Decode.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariant>

#include <cmath>

namespace kelvo::records {

void read(const QJsonObject &object, const char *key, std::optional<QString> &field)
{
    // A missing key gives an undefined QJsonValue, which fails the type test, so the field keeps
    // its earlier value.
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isString())
        field = value.toString();
}

void read(const QJsonObject &object, const char *key, std::optional<qint64> &field)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (!value.isDouble())
        return;
    // The parser keeps integer literals that fit 64 bits as exact integers; anything else is a
    // double, which counts only when it is integral and inside the 64-bit range.
    const QVariant number = value.toVariant();
    // An integer literal such as 3600 arrives here as LongLong and is taken exactly. Written as
    // 3600.0 or 36e2, it comes as a double and is judged by the integral test below.
    if (number.typeId() == QMetaType::LongLong) {
        field = number.toLongLong();
        return;
    }
    const double d = value.toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // 2^63 is exact as a double, so [-2^63, 2^63) is exactly what qint64 can hold. Checking before
    // the cast keeps out-of-range values from being converted. For example, 3.5 fails the trunc
    // test and 1e19 fails the range test.
    if (std::isfinite(d) && std::trunc(d) == d && d >= -limit && d < limit)
        field = static_cast<qint64>(d);
}

void read(const QJsonObject &object, const char *key, std::optional<double> &field)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isDouble())
        field = value.toDouble();
}

void read(const QJsonObject &object, const char *key, std::optional<bool> &field)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isBool())
        field = value.toBool();
}

void read(const QJsonObject &object, const char *key, std::optional<QStringList> &field)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One non-string element returns before the assignment, leaving the field untouched. An
        // empty array gives an empty list.
        if (!element.isString())
            return;
        list.append(element.toString());
    }
    field = std::move(list);
}

std::optional<QJsonObject> replyObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Both a parse error and a top level that is an array or a scalar (such as "[1]") give
    // nullopt.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace kelvo::records
