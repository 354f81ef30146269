// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace kelvo {

class ImageView;
class SubtitleLabel;
class TextLabel;
class TitleLabel;

// The panel shown while a screen sends media to the server: a fixed title and message, the
// panel's own title (what is being sent) and an image. While a transfer reports its progress
// (TransferProgress), the share sent shows under the text and is told to assistive technology
// at each quarter; when it has not moved for slowAfterMs, the panel says the connection is slow
// (the screen's close button stays usable).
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
    QPointer<TextLabel> progressLbl; // "42% sent"
    QPointer<TextLabel> slowLbl;     // the connection is slow

    static constexpr int slowAfterMs = 10000;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void transferChanged();
    void stalled();

    QTimer *m_stall = nullptr;
    qint64 m_lastSent = -1;
    int m_quarter = 0; // the last quarter told
};

} // namespace kelvo
