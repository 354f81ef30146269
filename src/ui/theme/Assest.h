// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QString>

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

// The string-table key that describes `icon` to a person who cannot see it, for the images that
// carry meaning (success, failure, the signature, no connection); empty for decorative ones.
QString descriptionKey(const QIcon &icon);
} // namespace Assest

} // namespace kelvo
