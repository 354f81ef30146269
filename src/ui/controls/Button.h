// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/presentation/FrameStyle.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QIcon>

namespace kelvo {

enum class ControlState { normal, disabled };

// A push button with a title and a title colour per state (the disabled state falls back to
// the normal one when it has none), a background, a corner radius and a border. Its clicked()
// signal is the touch-up-inside action.
class Button : public FramedView<QAbstractButton> {
    Q_OBJECT
    Q_PROPERTY(bool titleFits READ titleFits)
public:
    explicit Button(QWidget *parent = nullptr);

    void setTitle(const QString &title, ControlState state = ControlState::normal);
    QString title(ControlState state = ControlState::normal) const;
    // The title shown now, by the enabled state.
    QString currentTitle() const;
    // Whether the current title shows whole (else it is elided) at the button's width.
    bool titleFits() const;

    void setTitleColor(const QColor &color, ControlState state = ControlState::normal);
    QColor titleColor(ControlState state = ControlState::normal) const;

    void setImage(const QIcon &image);
    QIcon image() const { return m_image; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Enter and Return press the button, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    // The width the title may take beside the image and inside the border.
    int titleSpace() const;

    QHash<ControlState, QString> m_titles;
    QHash<ControlState, QColor> m_titleColors;
    QIcon m_image;
};

} // namespace kelvo
