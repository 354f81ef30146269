// SPDX-License-Identifier: Apache-2.0
#include "api/network/Network.h"

#include "core/Log.h"

namespace kelvo {

// A status in this set is read as the reply's body, and anything outside it takes the failure
// path. 401 and the whole 300–399 band fall in no range, while 404 falls in 402–519 and 400 has a
// range of its own.
const StatusCodeSet Network::acceptableStatusCodes{{200, 299}, {400, 400}, {402, 519}};
// Uploads accept 2xx only, so a 400 that an ordinary request would read as a body fails an upload.
const StatusCodeSet Network::uploadAcceptableStatusCodes{{200, 299}};

// A null session, even one passed explicitly, is replaced by a fresh default one, so m_session is
// never null and every method below dereferences it without a check.
Network::Network(std::shared_ptr<HttpSession> session, QString url)
    : m_session(session ? std::move(session) : defaultSession()), m_url(std::move(url))
{
}

Network::~Network()
{
    consoleLine(QStringLiteral("Network Class!!!"));
}

// Each call makes a new session, so two Network objects built without one share no session and no
// running requests.
std::shared_ptr<HttpSession> Network::defaultSession()
{
    return std::make_shared<HttpSession>();
}

std::shared_ptr<DataRequest> Network::get(const QString &at, ParameterEncoding, const HttpHeaders &headers,
                                          const Parameters &params) const
{
    return m_session->request(m_url + at, HttpMethod::get, params, ParameterEncoding::urlQueryString, headers,
                              acceptableStatusCodes);
}

std::shared_ptr<DataRequest> Network::post(const QString &at, ParameterEncoding encoding, const HttpHeaders &headers,
                                           const Parameters &params) const
{
    // The caller's encoding is passed on; with urlDefault a POST or PUT sends its parameters as a
    // form body.
    return m_session->request(m_url + at, HttpMethod::post, params, encoding, headers, acceptableStatusCodes);
}

std::shared_ptr<DataRequest> Network::put(const QString &at, ParameterEncoding encoding, const HttpHeaders &headers,
                                          const Parameters &params) const
{
    return m_session->request(m_url + at, HttpMethod::put, params, encoding, headers, acceptableStatusCodes);
}

std::shared_ptr<DataRequest> Network::upload(const QString &at, const HttpHeaders &, const Parameters &,
                                             const QByteArray &data, const QString &key, const QString &fileName,
                                             const QString &mimeType) const
{
    // The empty filePath makes the session send `data` itself as the part's body.
    return m_session->upload(MultipartPart{data, key, fileName, mimeType, {}}, m_url + at, {},
                             uploadAcceptableStatusCodes);
}

std::shared_ptr<DataRequest> Network::uploadFile(const QString &at, const QString &filePath, const QString &key,
                                                 const QString &fileName, const QString &mimeType) const
{
    // Here `data` is empty and filePath set, so the session reads the file as the request goes
    // out.
    return m_session->upload(MultipartPart{{}, key, fileName, mimeType, filePath}, m_url + at, {},
                             uploadAcceptableStatusCodes);
}

} // namespace kelvo
