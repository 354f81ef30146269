// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// The cameras a host may choose from (kelvo::Options::setCamera()).

#include <kelvo/Export.h>

#include <QList>
#include <QString>

namespace kelvo {

/// A camera of this machine.
struct Camera {
    /// What kelvo::Options::setCamera() and setDocumentCamera() take; stable while it stays connected.
    QString id;
    QString description;    ///< the camera's name, for a person to choose by
    bool isDefault = false; ///< whether the system marks it as its default camera
};

/// The cameras connected now, in the system's order. Cameras that give greyscale pictures only
/// (infrared face-login cameras) are listed too, but the SDK films with one only when the host
/// names it. Call it on the GUI thread, with a QGuiApplication running.
KELVO_EXPORT QList<Camera> cameras();

} // namespace kelvo
