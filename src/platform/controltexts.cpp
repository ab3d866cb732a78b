// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controltexts.h"

#include <QWidget>

void DescribeControls(std::initializer_list<ControlText> controls)
{
    for (const ControlText& c : controls) {
        if (!c.name.isEmpty())
            c.control->setAccessibleName(c.name);
        c.control->setAccessibleDescription(c.description);
    }
}
