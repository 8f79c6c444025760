#pragma once
// The window as the program starts it, shared by main() and the tests.

#include <QString>
#include <optional>

class MainWindow;

// Makes a path given on the command line the dump file, as "Set" would:
// as the full path that a file dialog hands back. A path that cannot serve
// ends in the same failure box as a drop.
bool OpenFromCommandLine(MainWindow &window, const QString &path);

// Centres and shows the window; once it is on the screen, opens the dump
// file given on the command line, so that a failure box has its window.
void StartWindow(MainWindow &window, const std::optional<QString> &dumpPath);

// Blocks of a MiB and more (a range's text and bytes) go back to the system
// when freed, instead of staying resident under the next range's copies.
// Called first thing in main(), before any large block exists.
void ReturnLargeBlocksToTheSystem();
