// SPDX-License-Identifier: Apache-2.0
#include "api/records/CreatedAt.h"

#include "api/records/Decode.h"

namespace kelvo {

template <class Tag>
std::optional<ServerTimeStamp<Tag>> ServerTimeStamp<Tag>::decode(const QJsonObject &object)
{
    // Each key is read on its own. An object with none of these keys still decodes to a present
    // stamp with every field absent.
    ServerTimeStamp r;
    records::read(object, "date", r.date);
    records::read(object, "day", r.day);
    records::read(object, "hours", r.hours);
    records::read(object, "minutes", r.minutes);
    records::read(object, "month", r.month);
    records::read(object, "nanos", r.nanos);
    records::read(object, "seconds", r.seconds);
    records::read(object, "time", r.time);
    records::read(object, "timezoneOffset", r.timezoneOffset);
    records::read(object, "year", r.year);
    return r;
}

// The decode definition exists only in this file, so these lines supply the code that the header's
// extern template declarations leave to it. A new tag needs its own line here.
template struct ServerTimeStamp<CreatedAtTag>;
template struct ServerTimeStamp<UpdatedAtTag>;

} // namespace kelvo
