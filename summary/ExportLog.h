#pragma once
// The plain-text export log: each line starts with the local time
// ("%X  ") and is ended by the next line's leading line feed, so a line is
// written with n = 1 (one line feed before it). n < 0 writes |n| blanks
// instead, n = 0 neither. A log that cannot be written loses the line and
// says why (false, *why naming the file and the cause): a pipe, a device or a
// folder named as the log is refused without waiting on it. The export
// itself does not fail for its log; its run hears of it
// (SummaryExportRun::logFailures).
#include <QString>

bool WriteExportLogLine(const QString& text, const QString& path, int n, QString* why = nullptr);
