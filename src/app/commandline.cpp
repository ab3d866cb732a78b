// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include <QCommandLineParser>
#include <cstdio>

namespace {

// Returns true as soon as any argument after the program name is exactly one of these flags.
// Anything else, such as a magnet link, leaves the decision to the window's start-up.
bool asksForText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (qstrcmp(argv[i], option) == 0)
                return true;
    return false;
}

} // namespace

// Nothing is built unless a text answer was asked for, so the normal start-up is free to create
// its own application object.
std::optional<int> CommandLine::AnswerWithoutWindow(int argc, char** argv)
{
    if (!asksForText(argc, argv))
        return std::nullopt;
    // A core application only: it needs no display.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Tavrin finds music files on the Gnutella network, downloads them and plays them."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("links"), tr("Magnet links of files to download."),
                                 tr("[magnet-link...]"));
    // The parse uses the arguments as the core application holds them. On an unknown option, the
    // parser's error goes to standard error and the exit code is 1.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return 1;
    }
    // The version takes priority when both are given. Any other flag that got this far, such as -h
    // or --help-all, prints the help text, because the help option is never tested on its own.
    const QString text =
        parser.isSet(version)
            ? tr("Tavrin %1\nFree software under the GNU General Public License, version 3 or later.\n")
                  .arg(QCoreApplication::applicationVersion())
            : parser.helpText();
    std::fputs(qPrintable(text), stdout);
    return 0;
}
