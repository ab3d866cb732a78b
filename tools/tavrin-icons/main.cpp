// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program icon as PNG files for the desktop's icon theme:
// tavrin-icons FOLDER SIZE... makes FOLDER/SIZExSIZE/apps/tavrin.png for each size.

#include "platform/artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv)
{
    // No screen is needed to paint pictures.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: tavrin-icons FOLDER SIZE...\n");
        return 2;
    }
    for (const QString& text : arguments.mid(2)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "tavrin-icons: not a size: %s\n", qPrintable(text));
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments.at(1)).arg(size);
        if (!QDir().mkpath(folder) ||
            !Artwork::programIcon(size).save(folder + QStringLiteral("/tavrin.png"), "PNG")) {
            std::fprintf(stderr, "tavrin-icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
