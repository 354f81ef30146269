// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kelvo {

class CustomButton;
class ImageView;
class SubtitleLabel;
class TitleLabel;

// An overlay laid over a screen's view: an image, a title, a subtitle and one button (object
// name "dialogBtn"). It does not remove itself: its handler decides what follows, and runs once,
// at the first tap; later taps (while the screen under it slides away, say) do nothing. While it
// shows, Tab goes round its button and what is raised above it, and Escape presses its button.
class DialogView : public QWidget {
    Q_OBJECT
public:
    static constexpr int tag = 200;

    DialogView(const std::optional<QString> &title, const std::optional<QString> &subtitle,
               const std::optional<QIcon> &image, const std::optional<QString> &actionName,
               std::function<void()> handler, QWidget *parent = nullptr);

    // Lays a new dialog over `view` (tagged 200, anchored to its edges) and returns it.
    static DialogView *show(QWidget *view, const std::optional<QIcon> &icon, const QString &text = QString(),
                            const std::optional<QString> &subtitle = std::nullopt,
                            const std::optional<QString> &actionName = std::nullopt,
                            std::function<void()> handler = {});
    // Removes the dialog laid over `view`, if there is one.
    static void hide(QWidget *view);

    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> actionName;
    std::optional<QIcon> image;
    std::function<void()> handler;

    ImageView *imgView();
    TitleLabel *titleLbl();
    SubtitleLabel *subtitleLbl();
    CustomButton *btn();

    void tapAction();

private:
    bool m_tapped = false;
    QPointer<ImageView> m_imgView;
    QPointer<TitleLabel> m_titleLbl;
    QPointer<SubtitleLabel> m_subtitleLbl;
    QPointer<CustomButton> m_btn;
};

} // namespace kelvo
