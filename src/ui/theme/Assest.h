// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>

namespace kelvo {

// The SDK's images, drawn as SVG in its resources (":/kelvo/icons/<name>.svg"). Each is read
// once, on first use; a missing one is a null icon, which views show as no image.
namespace Assest {
QIcon livenessSuccessIcon(); // "success"
QIcon livnessErrorIcon();    // "error"
QIcon errorIcon();           // "failure"
QIcon infoIcon();            // "info"
QIcon signatureIcon();       // "signature"
QIcon manIcon();             // "man"
QIcon wifidisconnected();    // "wifidisconnected"
QIcon back();                // "back"

// The image of that name from the SDK's resources.
QIcon named(const QString &name);
} // namespace Assest

} // namespace kelvo
