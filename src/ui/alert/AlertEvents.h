// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <initializer_list>

namespace kelvo {

// Records that an alert, a dialog or a status screen appeared, under the message key of the first
// of `texts` that is one (most telling first: the message, the title, the button).
void recordAlertShown(std::initializer_list<QString> texts);

} // namespace kelvo
