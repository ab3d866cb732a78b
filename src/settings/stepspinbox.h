// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSpinBox>

// A number box that takes typed numbers as well as its arrows, and only the values its arrows
// can reach: a typed number between two steps becomes the nearest step, one outside the range
// the nearest end. The locale's thousands separator is shown and may be typed.
class StepSpinBox final : public QSpinBox {
    Q_OBJECT
public:
    StepSpinBox(int low, int high, int step, QWidget* parent);

    // The value a typed number stands for: clamped to the range and put on the nearest step.
    int Nearest(int typed) const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};
