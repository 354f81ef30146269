// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QString>

#include <functional>

namespace kelvo {

class MainVC;
class MeidaUploading;
class ViewController;

// What the flow's screens share.
namespace flow {

// Fills the screen's root view with the current theme's background.
void paintBackground(ViewController *screen);

// The tag of a screen's upload or waiting panel.
inline constexpr int uploadPanelTag = 2000;

// A new upload or waiting panel ("loadingContainerVw", tag uploadPanelTag) with its title and
// icon, anchored over the screen's view and hidden until shown.
MeidaUploading *uploadPanel(ViewController *screen, const QString &title, const QIcon &icon);

// The network alert: "no connection", with one retry action (button "retryBtn") whose handler
// runs once the alert has gone, and only while `screen` is still there. Presented over the full
// screen from `screen`, animated.
void presentNetworkAlert(ViewController *screen, std::function<void()> retry);

// Lays a dialog (DialogView) over the screen's view, with the close button kept above it: the
// user may still leave while the dialog waits for its tap.
void showDialog(MainVC *screen, const QIcon &icon, const QString &text, const QString &subtitle,
                const QString &actionName, std::function<void()> handler);

} // namespace flow
} // namespace kelvo
