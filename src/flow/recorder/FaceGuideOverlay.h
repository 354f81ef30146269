// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/face/FaceGuidance.h"

#include <QFont>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kelvo {

// The recorder's marked frame: an oval over the camera preview where a face of the right size
// belongs, and beside it (beneath, else above) a label with the current hint that never covers the
// oval: the face must stay in sight. The widget covers the part of the preview that is visible on
// screen, and both stay inside it; a hint too long for the room left is set smaller, never below
// a readable size. The oval is neutral until the face is
// ready, then in the theme's accent colour; the label always says the same in words, and each
// new hint is announced to assistive technology. The label (faceGuideLbl) carries the hint's key
// as its property "hintKey". It lets every click through to what is under it.
class FaceGuideOverlay : public QWidget {
    Q_OBJECT
public:
    explicit FaceGuideOverlay(FaceGuidanceSettings settings, QWidget *parent = nullptr);

    // The size of the frames the preview shows (and the guidance judges): the oval is placed on
    // them as the preview fills its rectangle with them (aspect fill).
    void setFrameSize(QSize frameSize);
    QSize frameSize() const { return m_frameSize; }
    // The preview's rectangle in this widget's coordinates (by default this widget's own): the
    // preview may be larger than the part of it this widget covers.
    void setPreviewRect(const QRectF &preview);
    // The part of the frame this widget covers, normalised to the frame: where the oval goes.
    QRectF visibleArea() const;

    // Areas of this widget that other controls cover (the close button): the hint keeps off them.
    void setKeepClear(const QList<QRect> &areas);

    void setHint(FaceHint hint);
    FaceHint hint() const { return m_hint; }
    QLabel *hintLabel() const { return m_label; }
    // The oval in this widget's coordinates.
    QRectF ovalRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeLabel();
    void updateText();

    FaceGuidanceSettings m_settings;
    QSize m_frameSize{480, 640};
    std::optional<QRectF> m_preview;
    QList<QRect> m_keepClear;
    QFont m_font; // the hint's font at its full size
    FaceHint m_hint = FaceHint::noFace;
    bool m_hasHint = false;
    QPointer<QLabel> m_label;
};

} // namespace kelvo
