#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/intakeworker.h"

struct MainWindow;

// Add Files and Add Folder ask through the window's SystemServices (its
// dialogHost() says who shows the dialogs).
void addFiles(MainWindow& mw);
void addFolder(MainWindow& mw);
// Releases the drop handle and queues every dropped name in the background.
void handleDrop(MainWindow& mw, HDROP hdrop);
// Queues paths in the background: the walk runs on a worker, the status line
// counts the files found, and the table shows the queue at the end.
void startIntake(MainWindow& mw, IntakeKind kind, std::vector<std::string> paths, std::string label = {});
// The worker's signal that it has ended: takes its queue over, or keeps the
// queue as it was when it was cancelled.
void finishIntake(MainWindow& mw);
// The status line during an intake (a timer's tick).
void showIntakeProgress(const MainWindow& mw);

// Sent by the intake worker when it has ended.
inline constexpr UINT msgIntakeDone = WM_APP + 2;
inline constexpr UINT_PTR intakeTimer = 2;
