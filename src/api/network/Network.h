// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/network/HttpSession.h"

#include <QString>

#include <memory>

namespace kelvo {

// The request sender of one service: joins its base address and each path as plain text and
// sends through its session.
class Network {
public:
    // The status codes read as a body, by ordinary requests and by uploads: docs/protocol.md
    // §2 "Conventions".
    static const StatusCodeSet acceptableStatusCodes;
    static const StatusCodeSet uploadAcceptableStatusCodes;

    explicit Network(std::shared_ptr<HttpSession> session = defaultSession(), QString url = {});
    ~Network();
    Network(const Network &) = delete;
    Network &operator=(const Network &) = delete;

    const QString &url() const { return m_url; }
    HttpSession &session() const { return *m_session; }

    // Parameters of a GET always travel in the query string; `encoding` is not used there.
    std::shared_ptr<DataRequest> get(const QString &at, ParameterEncoding encoding = ParameterEncoding::urlDefault,
                                     const HttpHeaders &headers = {}, const Parameters &params = {}) const;
    std::shared_ptr<DataRequest> post(const QString &at, ParameterEncoding encoding = ParameterEncoding::urlDefault,
                                      const HttpHeaders &headers = {}, const Parameters &params = {}) const;
    std::shared_ptr<DataRequest> put(const QString &at, ParameterEncoding encoding = ParameterEncoding::urlDefault,
                                     const HttpHeaders &headers = {}, const Parameters &params = {}) const;
    // A multipart POST of exactly one part; `headers` and `params` are not sent.
    std::shared_ptr<DataRequest> upload(const QString &at, const HttpHeaders &headers, const Parameters &params,
                                        const QByteArray &data, const QString &key, const QString &fileName,
                                        const QString &mimeType) const;
    // The same upload with the content of the file at `filePath` as the part's body, read from disk
    // as it is sent. A file that cannot be opened fails the request with a transport error.
    std::shared_ptr<DataRequest> uploadFile(const QString &at, const QString &filePath, const QString &key,
                                            const QString &fileName, const QString &mimeType) const;

    // A session with the default configuration and no interceptor.
    static std::shared_ptr<HttpSession> defaultSession();

private:
    const std::shared_ptr<HttpSession> m_session;
    const QString m_url;
};

} // namespace kelvo
