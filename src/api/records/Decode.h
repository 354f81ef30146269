// SPDX-License-Identifier: Apache-2.0
#pragma once

// Lenient decoding of server replies into records; what a server may rely on is in
// docs/protocol.md §2 "Conventions".
//
// Every field of a record is optional and starts absent. A field is set only when its key is
// present and its value has the field's JSON type; anything else (missing key, null, another
// type) leaves it absent. Decoding never fails: text that is not a JSON object decodes to an
// absent record.
//
// Choices where the wire format leaves room:
// - A whole-number field takes a JSON number whose value is a whole number that fits a signed
//   64-bit integer. Integers are read exactly (no detour through double). A number with a
//   fractional part (3.5) or outside the 64-bit range (1e19) leaves the field absent instead of
//   being truncated or clamped; an integral number written in floating form (3600.0, 36e2) is
//   accepted. A number beyond the range of a double (1e400) makes the parser reject the whole
//   body, which then decodes to an absent record.
// - A flag takes only JSON true or false; a whole-number field never takes true or false.
// - A floating field takes any JSON number, integer or fraction.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo::records {

void read(const QJsonObject &object, const char *key, std::optional<QString> &field);
void read(const QJsonObject &object, const char *key, std::optional<qint64> &field);
void read(const QJsonObject &object, const char *key, std::optional<double> &field);
void read(const QJsonObject &object, const char *key, std::optional<bool> &field);
void read(const QJsonObject &object, const char *key, std::optional<QStringList> &field);

// A nested record: the key must hold an object.
template <class R>
void read(const QJsonObject &object, const char *key, std::optional<R> &field)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isObject())
        field = R::decode(value.toObject());
}

// A list of records: all or nothing, the key must hold an array of objects only.
template <class R>
void read(const QJsonObject &object, const char *key, std::optional<QList<R>> &field)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    QList<R> list;
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return;
        std::optional<R> record = R::decode(element.toObject());
        if (!record)
            return;
        list.append(std::move(*record));
    }
    field = std::move(list);
}

// The top-level object of a reply body, or nothing when the body is not a JSON object.
std::optional<QJsonObject> replyObject(const QByteArray &body);

} // namespace kelvo::records

namespace kelvo {

// Decodes a reply body into the record R, or an absent record when the body is not a JSON object.
template <class R>
std::optional<R> decodeRecord(const QByteArray &body)
{
    const std::optional<QJsonObject> object = records::replyObject(body);
    if (!object)
        return std::nullopt;
    return R::decode(*object);
}

template <class R>
std::optional<R> decodeRecord(const QString &text)
{
    return decodeRecord<R>(text.toUtf8());
}

} // namespace kelvo
