// SPDX-License-Identifier: Apache-2.0
#include "ui/alert/Style.h"

#include "ui/theme/Assest.h"

namespace kelvo {

QIcon Style::icon() const
{
    // Each built-in kind maps to one fixed SDK icon; a custom style gives its own image, or a null
    // icon when it has none.
    switch (m_kind) {
    case Kind::custom:
        return m_image.value_or(QIcon());
    case Kind::success:
        return Assest::livenessSuccessIcon();
    case Kind::failure:
        return Assest::livnessErrorIcon();
    case Kind::info:
        return Assest::infoIcon();
    }
    // Reached only for a value outside the enumeration, which gets a null icon.
    return {};
}

} // namespace kelvo
