// SPDX-License-Identifier: Apache-2.0
// The smallest Widgets host: a window with a button that runs one verification.
//   kelvo-minimal [server address]
#include <kelvo/Kelvo.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

class Verification : public kelvo::AuthenticatorDelegate {
public:
    explicit Verification(QLabel *outcome) : m_outcome(outcome) {}
    void authenticatorDidSucceed() override { show(QStringLiteral("Verification succeeded")); }
    void authenticatorDidFail(const kelvo::Error &error) override { show("Verification failed: " + error.message()); }
    void authenticatorDidCancel() override { show(QStringLiteral("Verification cancelled")); }

private:
    void show(const QString &text)
    {
        m_outcome->setText(text);
        QTextStream(stdout) << text << Qt::endl;
    }
    QLabel *m_outcome;
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString url = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("https://verify.example.com");
    const QString nationalCode = QStringLiteral("0013542419"), cardSerial = QStringLiteral("9K12345678");

    QWidget mainWindow;
    mainWindow.resize(390, 760);
    auto *layout = new QVBoxLayout(&mainWindow);
    auto *verify = new QPushButton(QStringLiteral("Verify"));
    auto *outcome = new QLabel;
    outcome->setTextFormat(Qt::PlainText); // a failure's message may be the server's words
    layout->addWidget(verify);
    layout->addWidget(outcome);
    auto delegate = std::make_shared<Verification>(outcome); // keep it for the run: the SDK holds it weakly

    QObject::connect(verify, &QPushButton::clicked, [&] {
        auto *screen =
            kelvo::AuthenticatorRouter::createModule(url, kelvo::UserInfo{nationalCode, cardSerial}, delegate);
        kelvo::present(screen, &mainWindow); // the SDK's screens cover mainWindow until the run ends
    });
    mainWindow.show();
    return app.exec();
}
