// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/Options.h>

#include <QVariantMap>

namespace kelvo {

// The settings a host set in Options, under the keys of the settings file, for
// Settings::setHostValues(): only what the host set; a setting left at its default is absent.
QVariantMap hostValues(const Options &options);

} // namespace kelvo
