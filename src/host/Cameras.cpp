// SPDX-License-Identifier: Apache-2.0
#include <kelvo/Camera.h>

#include <QCameraDevice>
#include <QMediaDevices>

namespace kelvo {

QList<Camera> cameras()
{
    QList<Camera> listed;
    // Cameras appear in the order QMediaDevices reports them, and each byte id is read as UTF-8.
    for (const QCameraDevice &camera : QMediaDevices::videoInputs())
        listed.append(Camera{QString::fromUtf8(camera.id()), camera.description(), camera.isDefault()});
    return listed;
}

} // namespace kelvo
