/*
 * The base context's defaults: a working file is resolved with ResolveNoCase in the working
 * directory, or in the process's current folder when that setting is empty; fields print as
 * written; the default printer routine readies the printer; no enterprise list is made.
 */
#include "PrintContext.h"

#include <QDir>

#include "CPrintList.h"
#include "SystemInfo.h"

namespace qs::print {

QString PrintContext::WorkingFile(const QString& fileName) const {
    const QString dir = workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory;
    // Files of older installations were named on a case-blind file system.
    return QString::fromStdString(qs::sysinfo::ResolveNoCase(dir.toStdString(), fileName.toStdString()));
}

QString PrintContext::ExpandPrintFields(const QString& text, CPrintInfo*, CProjectDoc*, CFormula*) { return text; }

bool PrintContext::PreparePrinter(QPrinter& printer, CProjectDoc* doc, const QString& jobTitle) {
    return PrepareDefaultPrinter(*this, printer, doc, jobTitle);
}

std::unique_ptr<CPrintList> PrintContext::CreateEnterprisePrintList(CProjectDoc*) { return nullptr; }

TraceScope::TraceScope(const PrintContext& context, const char* text)
    : m_context(context), m_scope(context.BeginTrace(text)) {}

void TraceScope::Line(const QString& line) const {
    // With no open scope, as the base BeginTrace gives, the line is dropped.
    if (m_scope) m_context.TraceLine(m_scope, line);
}

}  // namespace qs::print
