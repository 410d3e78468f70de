#pragma once
// The plain-text export log: each line starts with the local time
// ("%X  ") and is ended by the next line's leading line feed, so a line is
// written with n = 1 (one line feed before it). n < 0 writes |n| blanks
// instead, n = 0 neither. A log that cannot be opened loses the line
// silently: the export itself must not fail for its log.
#include <QString>

void WriteExportLogLine(const QString& text, const QString& path, int n);
