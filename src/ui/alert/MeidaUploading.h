// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kelvo {

class ImageView;
class SubtitleLabel;
class TextLabel;
class TitleLabel;

// The panel shown while a screen sends media to the server: a fixed title and message, the
// panel's own title (what is being sent) and an image.
class MeidaUploading : public QWidget {
    Q_OBJECT
public:
    explicit MeidaUploading(QWidget *parent = nullptr);
    MeidaUploading(const std::optional<QString> &title, const std::optional<QIcon> &image, QWidget *parent = nullptr);

    std::optional<QString> title;
    std::optional<QIcon> image;

    QPointer<TitleLabel> titleLbl;
    QPointer<SubtitleLabel> subtitleLbl;
    QPointer<ImageView> icon;
    QPointer<TextLabel> loadinglbl;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace kelvo
