// SPDX-License-Identifier: Apache-2.0
#include "FakeCamera.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QSaveFile>

namespace kelvo::test {

namespace {

QString controlPath()
{
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("kelvo-fake-camera-%1.control").arg(QCoreApplication::applicationPid()));
}

// Before main(), so before Qt starts GStreamer: the plugin's folder, a registry of this build's
// own (the user's is left alone), scanned in this process (a scanner process would not load a
// sanitizer build's plugin), and the control file this program writes.
const bool pluginFound = [] {
    qputenv("GST_PLUGIN_PATH", KELVO_FAKE_CAMERA_DIR);
    qputenv("GST_REGISTRY", KELVO_FAKE_CAMERA_DIR "/registry.bin");
    qputenv("GST_REGISTRY_FORK", "no");
    qputenv("KELVO_FAKE_CAMERA_CONTROL", controlPath().toLocal8Bit());
    return true;
}();

} // namespace

void FakeCamera::set(State state)
{
    if (state == State::ok) {
        QFile::remove(controlPath());
        return;
    }
    QSaveFile file(controlPath());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(state == State::unplugged ? "unplugged\n" : "broken\n");
        file.commit();
    }
}

std::optional<QCameraDevice> FakeCamera::device(const char *description)
{
    Q_UNUSED(pluginFound)
    for (const QCameraDevice &camera : QMediaDevices::videoInputs()) {
        if (camera.description() == QLatin1String(description))
            return camera;
    }
    return std::nullopt;
}

} // namespace kelvo::test
