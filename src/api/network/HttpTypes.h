// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/Error.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <initializer_list>
#include <utility>
#include <variant>
#include <vector>

namespace kelvo {

enum class HttpMethod { get, post, put };

// How request parameters travel. urlDefault puts them in the query string of a GET and in a
// form body of any other method.
enum class ParameterEncoding { urlDefault, urlQueryString, urlHttpBody, json };

using HttpHeaders = QMap<QString, QString>;
using Parameters = QVariantMap;

// The status codes that count as an accepted reply: a list of closed ranges.
class StatusCodeSet {
public:
    StatusCodeSet(std::initializer_list<std::pair<int, int>> ranges) : m_ranges(ranges) {}
    bool contains(int statusCode) const;

private:
    std::vector<std::pair<int, int>> m_ranges;
};

// The one part of a multipart upload. Its body is `data`, or, when `filePath` is set, the content
// of that file, read from disk as the request goes out (so a large file is never held whole).
struct MultipartPart {
    QByteArray data;
    QString name;
    QString fileName;
    QString mimeType;
    QString filePath;
};

// What a request ends with: the body text, or the facility's error. The status code is the
// reply's (0 when no reply arrived).
struct HttpStringResult {
    int statusCode = 0;
    std::variant<QString, HttpError> result;

    bool isSuccess() const { return std::holds_alternative<QString>(result); }
    const QString *value() const { return std::get_if<QString>(&result); }
    const HttpError *error() const { return std::get_if<HttpError>(&result); }
};

} // namespace kelvo
