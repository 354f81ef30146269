// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo::devserver {

struct MultipartPart {
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray body;
};

// Splits a multipart/form-data body. The boundary comes from the request's Content-Type.
// Returns nothing (and sets `error`) when the body is not well-formed multipart.
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray &contentType, const QByteArray &body,
                                                   QString *error = nullptr);

} // namespace kelvo::devserver
