// SPDX-License-Identifier: Apache-2.0
#pragma once

class QWidget;

namespace kelvo {

// The view-loading half of the localisation hooks (i18n/LocalizationHooks.h): with the hooks
// installed, passes the texts of `view` and every widget below it through localized(): a line
// edit's text and placeholder, a label's text, a button's text. Empty texts stay empty. Without
// the hooks: does nothing. InterfaceFile calls it on every form it loads.
void swizzledAwakeFromNib(QWidget *view);

} // namespace kelvo
