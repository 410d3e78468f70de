#pragma once
// The abstract base of the table exporters: what the caller hands over for
// one project file (the project, the output path, the option bits, the
// selection, the header and footer texts), and the selection turned into the
// ordered list of table ids, each with its layer, that the project holds data
// for. The writing operations are the subclass's.
#include <QString>

#include <vector>

#include "CQSExportTableInfo.h"
#include "KernelTypes.h"

class CProject;
class CFormula;

class CTableExporter {
public:
    // Option bits, as the export wizard's options page builds them.
    enum Option : int {
        kCalendar = 1,
        kCellNotes = 2,
        kCumulative = 4,
        kIncremental = 8,
        kCumulativeAndIncremental = 16,
    };

    CTableExporter() = default;
    virtual ~CTableExporter() = default;
    CTableExporter(const CTableExporter&) = delete;
    CTableExporter& operator=(const CTableExporter&) = delete;

    // Keeps the caller's selection (not owned) and its current count.
    void SetTableIDs(const ExportSelection& selection);
    void SetHeaderTexts(const QString& left, const QString& centre, const QString& right);
    void SetFooterTexts(const QString& left, const QString& centre, const QString& right);
    // Fills the expanded ids; true when at least one results.
    bool ExpandSelection();
    const std::vector<QSID>& ExpandedIds() const { return m_expanded; }

    virtual int ExportFile() = 0;
    virtual int SaveWorkbook() = 0;
    virtual int ExportHeader() = 0;
    virtual int ExportFooter() = 0;
    virtual int WriteTitle(CFormula* table, QSID id, int width) = 0;
    virtual int WriteLabels(CFormula* object, int calendar, QSID id) = 0;
    virtual int WriteValues(CFormula* table, int calendar, QSID id, const QString& dataName) = 0;
    virtual int WriteFootnote(CFormula* table, const QString& text) = 0;
    virtual int WriteCellNotes(CFormula* table) = 0;
    virtual int DefineRangeName(const QString& name, int row1, int col1, int row2, int col2) = 0;

    int m_nOptions = 0;
    CProject* m_pProject = nullptr;
    QString m_strOutputPath;

protected:
    const ExportSelection* m_pSelection = nullptr;
    std::size_t m_nSelected = 0;
    std::vector<QSID> m_expanded;
    QString m_strHeader[3];
    QString m_strFooter[3];

private:
    void ExpandOne(const CQSExportTableInfo& entry, QSID id, unsigned short layer, std::vector<QSID>& work) const;
    void AddAllArrays(unsigned short layer, std::vector<QSID>& work) const;
    void AddAllExhibits(unsigned short layer, std::vector<QSID>& work) const;
};
