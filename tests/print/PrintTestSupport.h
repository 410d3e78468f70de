#pragma once
// Shared by the print tests: the hand-written hex fixtures, the text and
// page count of a PDF, and a fresh print context per test.
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "TestPrintContext.h"

namespace qs::test {

// The bytes of a hex fixture under tests/data/print ("#" lines are comments).
std::vector<std::uint8_t> HexFixture(const std::string& name);
std::string AsString(const std::vector<std::uint8_t>& bytes);

// pdftotext -layout of a PDF (pages end with a form feed); empty when unreadable.
QString PdfText(const QString& path);
QStringList PdfPages(const QString& path);

// A fresh print context whose working directory is dir.
void ResetPrintContext(TestPrintContext& context, const std::string& dir);

}  // namespace qs::test
