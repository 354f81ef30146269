// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/forms/InterfaceFile.h"

#include <QLabel>

namespace kelvo {

// The three label kinds of the SDK's screens. Each takes a face of the current font family at
// its own size (17 when it was given none) and the text colour of the appearance defaults.
class TitleLabel : public QLabel, public FormAwakable {
    Q_OBJECT
public:
    explicit TitleLabel(QWidget *parent = nullptr);
    void awakeFromForm() override { setup(); }
    void setup();
};

class SubtitleLabel : public QLabel, public FormAwakable {
    Q_OBJECT
public:
    explicit SubtitleLabel(QWidget *parent = nullptr);
    void awakeFromForm() override { setup(); }
    void setup();
};

class TextLabel : public QLabel, public FormAwakable {
    Q_OBJECT
public:
    explicit TextLabel(QWidget *parent = nullptr);
    void awakeFromForm() override { setup(); }
    void setup();
};

} // namespace kelvo
