// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace kelvo::demo {

// One screen as a person sees it: the SDK screen on top, or a dialog laid over it.
struct Screen {
    int serial = 0;           // counts appearances; a screen that comes back gets a new one
    QString name;             // "SignatureVC", "AlertVC", "LivenessVC dialog"; empty: none
    QPointer<QWidget> root;   // the screen's root widget, named after its type
    QPointer<QWidget> dialog; // the dialog over it, if any
    QString text;             // what an alert, a dialog or a status screen says

    bool isEmpty() const { return name.isEmpty(); }
};

// Watches what the SDK shows, only by the object names the SDK gives its screens, and reports
// each screen once it has settled on top. It can save each screen as a PNG.
class ScreenWatcher : public QObject {
    Q_OBJECT
public:
    explicit ScreenWatcher(QObject *parent = nullptr);

    void start();
    void stop();

    // How long after its appearance a screen is photographed: after its slide has ended.
    static constexpr int screenshotDelay = 450;

    // Each screen, once it appears, as "<NN>-<name>.png" in `folder` (created when missing).
    bool setScreenshotFolder(const QString &folder, QString *error);

    const Screen &current() const { return m_current; }
    // Milliseconds since start(), and since the current screen appeared.
    qint64 elapsed() const { return m_clock.elapsed(); }
    qint64 onScreenFor() const { return m_clock.elapsed() - m_currentSince; }

    // The screen on top of the application's windows right now.
    static Screen find();

signals:
    // A new screen is on top (also an empty one, when the SDK shows nothing).
    void screenChanged(const kelvo::demo::Screen &screen);
    void screenshotSaved(const QString &fileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();
    void saveScreenshot(int serial);

    QTimer m_timer;
    QElapsedTimer m_clock;
    Screen m_current;
    qint64 m_currentSince = 0;
    int m_serial = 0;
    bool m_pollQueued = false;
    QString m_screenshotFolder;
    int m_screenshots = 0;
};

} // namespace kelvo::demo
