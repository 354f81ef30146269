// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/controls/Button.h"
#include "ui/forms/InterfaceFile.h"

#include <QTransform>

namespace kelvo {

// The SDK's themed button: rounded, the current font family's normal face, the background and
// title colours of the appearance defaults, sized to the default button size.
class CustomButton : public Button, public FormAwakable {
    Q_OBJECT
public:
    explicit CustomButton(QWidget *parent = nullptr);

    void awakeFromForm() override { config(); }
    virtual void config();
    QSize sizeHint() const override;
    // The default height, or more where the title's line needs it.
    int fittingHeight() const;

    // Right to left (true, the initial value) mirrors the button horizontally, and its title and
    // image with it, so that they read normally with the image on the right; false restores the
    // identity. The initial value applies no transform.
    bool isRtl() const { return m_isRtl; }
    void setIsRtl(bool isRtl);
    QTransform transform() const { return m_transform; }
    QTransform titleLabelTransform() const { return m_titleTransform; }
    QTransform imageViewTransform() const { return m_imageTransform; }

protected:
    void changeEvent(QEvent *event) override;

private:
    bool m_isRtl = true;
    QTransform m_transform;
    QTransform m_titleTransform;
    QTransform m_imageTransform;
};

} // namespace kelvo
