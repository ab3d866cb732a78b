#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

bool ShellOpen(const QString& target)
{
    const QUrl url = QUrl::fromUserInput(target, QString(), QUrl::AssumeLocalFile);
    return url.isValid() && QDesktopServices::openUrl(url);
}
