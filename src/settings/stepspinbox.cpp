// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/stepspinbox.h"

#include <algorithm>

StepSpinBox::StepSpinBox(int low, int high, int step, QWidget* parent) : QSpinBox(parent)
{
    setRange(low, high);
    setSingleStep(step);
    setGroupSeparatorShown(true);
    setLocale(QLocale());
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int StepSpinBox::Nearest(int typed) const
{
    const int low = minimum(), step = std::max(1, singleStep());
    const int64_t steps = (int64_t(std::clamp(typed, low, maximum())) - low + step / 2) / step;
    int64_t value = low + steps * step;
    // The top of the range may lie between two steps: the last step below it is the highest.
    if (value > maximum())
        value -= step;
    return int(value);
}

QValidator::State StepSpinBox::validate(QString& input, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Acceptable)
        return state;
    const int value = valueFromText(input);
    // A number between two steps may still be on its way to another one.
    return Nearest(value) == value ? QValidator::Acceptable : QValidator::Intermediate;
}

void StepSpinBox::fixup(QString& input) const
{
    QString text = input;
    text.remove(locale().groupSeparator());
    bool ok = false;
    const int typed = locale().toInt(text.trimmed(), &ok);
    if (ok)
        input = textFromValue(Nearest(typed));
}
