// SPDX-License-Identifier: Apache-2.0
#include "api/records/Link.h"

#include "api/records/Decode.h"

namespace kelvo {

std::optional<Link> Link::decode(const QJsonObject &object)
{
    // A Link decodes even when every key is missing or mistyped, so it never causes an enclosing
    // list to be dropped. "templated" takes only true or false; the text "true" leaves it absent.
    Link r;
    records::read(object, "deprecation", r.deprecation);
    records::read(object, "href", r.href);
    records::read(object, "hreflang", r.hreflang);
    records::read(object, "media", r.media);
    records::read(object, "rel", r.rel);
    records::read(object, "templated", r.templated);
    records::read(object, "title", r.title);
    records::read(object, "type", r.type);
    return r;
}

} // namespace kelvo
