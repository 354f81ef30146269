// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/Error.h>
#include <kelvo/Event.h>
#include <kelvo/Step.h>
#include <kelvo/Verification.h>

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqml.h>

namespace kelvo::qml {

// kelvo::Verification as a QML type, "Verification" in the module "Kelvo":
//
//     import Kelvo
//     Verification {
//         id: verification
//         serverUrl: "https://verify.example.com"
//         nationalCode: "0013542419"
//         serialCode: "9K12345678"
//         onSucceeded: ...
//         onFailed: (error) => console.log(error.codeName, error.message)
//     }
//     Button { onClicked: verification.start() }
//
// Each start() runs a kelvo::Verification with the properties as they are then; the signals are
// that verification's.
class VerificationItem : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Verification)
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY serverUrlChanged)
    Q_PROPERTY(QString nationalCode READ nationalCode WRITE setNationalCode NOTIFY nationalCodeChanged)
    Q_PROPERTY(QString serialCode READ serialCode WRITE setSerialCode NOTIFY serialCodeChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(kelvo::Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString stepName READ stepName NOTIFY stepChanged)
public:
    explicit VerificationItem(QObject *parent = nullptr);
    ~VerificationItem() override;

    QString serverUrl() const { return m_serverUrl; }
    void setServerUrl(const QString &url);
    QString nationalCode() const { return m_nationalCode; }
    void setNationalCode(const QString &code);
    QString serialCode() const { return m_serialCode; }
    void setSerialCode(const QString &code);

    bool isRunning() const;
    Step step() const;
    // The step's name as in the enumeration ("LivenessCheck").
    QString stepName() const;

    // Shows the SDK's screens over `window`, by default the window this object is declared in.
    // Returns false when the run cannot start; failed() follows.
    Q_INVOKABLE bool start(QWindow *window = nullptr);
    // Ends the run: the screens close, then cancelled() comes.
    Q_INVOKABLE void cancel();

signals:
    void serverUrlChanged();
    void nationalCodeChanged();
    void serialCodeChanged();
    void runningChanged();
    void stepChanged();
    void succeeded();
    void failed(const kelvo::Error &error);
    void cancelled();
    void event(const kelvo::Event &event);
    void progress(kelvo::Step step, qint64 bytesSent, qint64 bytesTotal);

private:
    QWindow *ownWindow() const;

    QString m_serverUrl;
    QString m_nationalCode;
    QString m_serialCode;
    QPointer<Verification> m_verification;
};

} // namespace kelvo::qml
