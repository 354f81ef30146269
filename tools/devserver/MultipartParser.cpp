// SPDX-License-Identifier: Apache-2.0
#include "MultipartParser.h"

namespace kelvo::devserver {

namespace {

// The value of `key` in a header such as `form-data; name="file"; filename="a.jpg"`.
QByteArray parameter(const QByteArray &header, const QByteArray &key)
{
    // Item 0 is the main value (such as form-data) and is skipped. Keys compare lower-cased, so
    // callers pass them in lower case. One pair of surrounding quotes is stripped, and an absent
    // key gives an empty array.
    const QList<QByteArray> items = header.split(';');
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QByteArray item = items[i].trimmed();
        const qsizetype equals = item.indexOf('=');
        if (equals <= 0 || item.left(equals).trimmed().toLower() != key)
            continue;
        QByteArray value = item.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// `error` may be null, in which case only the failure itself is returned.
std::optional<QList<MultipartPart>> failed(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

// Anything before the first delimiter is skipped. Anything after the closing delimiter is ignored.
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray &contentType, const QByteArray &body,
                                                   QString *error)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/"))
        return failed(error, QStringLiteral("not a multipart body"));
    const QByteArray boundary = parameter(contentType, "boundary");
    // An empty boundary or one longer than 70 bytes is refused.
    if (boundary.isEmpty() || boundary.size() > 70)
        return failed(error, QStringLiteral("missing or invalid boundary"));

    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return failed(error, QStringLiteral("no boundary in body"));

    QList<MultipartPart> parts;
    for (;;) {
        // `at` always points at a delimiter here. "--" right after it marks the closing one.
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            return parts; // closing delimiter
        // Rest of the delimiter line (transport padding), then CRLF.
        const qsizetype lineEnd = body.indexOf("\r\n", at);
        if (lineEnd < 0)
            return failed(error, QStringLiteral("truncated multipart body"));
        // When a part has no headers, the CRLF ending the delimiter line is also the start of the
        // blank line, so headEnd equals lineEnd.
        const qsizetype headEnd = body.indexOf("\r\n\r\n", lineEnd);
        // The CRLF before the next delimiter belongs to the delimiter, not to the part's content.
        const qsizetype next = body.indexOf("\r\n" + delimiter, lineEnd);
        if (next < 0)
            return failed(error, QStringLiteral("part without closing boundary"));

        MultipartPart part;
        qsizetype contentStart = 0;
        if (headEnd == lineEnd) {
            contentStart = lineEnd + 4; // a part with no headers
        } else if (headEnd >= 0 && headEnd < next) {
            const QList<QByteArray> lines = body.mid(lineEnd + 2, headEnd - lineEnd - 2).split('\n');
            for (QByteArray line : lines) {
                // trimmed() also drops the CR left over from splitting on LF.
                line = line.trimmed();
                if (line.isEmpty())
                    continue;
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    return failed(error, QStringLiteral("malformed part header"));
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                // Other headers are ignored. When a header repeats, its last value wins.
                if (name == "content-disposition") {
                    part.name = parameter(value, "name");
                    part.fileName = parameter(value, "filename");
                } else if (name == "content-type") {
                    part.contentType = value;
                }
            }
            contentStart = headEnd + 4;
        } else {
            return failed(error, QStringLiteral("malformed part"));
        }
        // qMax keeps the length from going negative. In "\r\n\r\n--boundary", the second CRLF
        // opens the delimiter, so contentStart passes `next` by 2 and the body is empty.
        part.body = body.mid(contentStart, qMax<qsizetype>(0, next - contentStart));
        parts.append(part);
        // Points `at` at the delimiter again; the loop then steps past it.
        at = next + 2;
    }
}

} // namespace kelvo::devserver
