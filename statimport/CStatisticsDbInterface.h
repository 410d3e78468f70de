#pragma once
// The import engine's one instance per process: the statistics session, the
// maps, the company list and the import of one company and line of business
// into a project's data objects.
#include <memory>
#include <string>
#include <vector>

#include "CCompanyList.h"
#include "ImportMaps.h"
#include "LexigroveInterface.h"
#include "StatusSink.h"

class CDataObject;

class CStatisticsDbInterface final : public IStatisticsDb {
public:
    CStatisticsDbInterface();
    ~CStatisticsDbInterface();

    int ImportCompany(CProject* project, int companyIndex, int lobIndex, int priorRowFlag) override;
    int GetLOBMap(ILOBMap** map) override;
    int GetCompanyList(ICompanyList** list) override;
    int GetDataYear(const char** year) override;
    int GetImportError(const char** text) override;
    int GetImportWarnings(const char** text) override;
    int GetMapError(const char** text) override;

    // Runs once, from the first GetLexigroveInstance: 0, or -1 with the
    // reason in StartError().
    int OpenSession();
    const std::string& StartError() const { return m_startError; }
    bool SessionOpen() const { return m_sessionOpen; }

    // The names of one name set: P<array><code><sub><index> (sub 0: no sub),
    // rewritten by the utility map. 10 names for 'T' (11 with the prior row),
    // 1 for 'C' and 'D', none for any other kind.
    std::vector<std::string> BuildCellNames(int arrayNo, const std::string& code, int subNo, int firstIndex,
                                            char kind) const;
    // Adds (sign other than '-') or subtracts one name set's series into the
    // object's cells; 1 when it filled cells, 0 when the database holds no
    // data for them, -1 when the database could not give what it holds (the
    // import of the pair then fails, ImportError() says why).
    int FillArray(CDataObject* object, const std::vector<std::string>& names, long companyNumber, char kind,
                  char sign);
    void ReportMissingData(CDataObject* object);

    const std::string& StatisticsFolder() const { return m_statisticsFolder; }
    int DataYear() const { return m_dataYear; }
    const std::string& ImportError() const { return m_importError; }
    const std::string& ImportWarnings() const { return m_importWarnings; }

private:
    // 0, or -1 with the reason in m_startError.
    int ReadDataYear();
    void CloseTables();
    // A cell write that can be taken back when the import of a pair fails.
    // With incremental set, value and delta are the cell's increment over the
    // row's previous cell that holds a value (the triangles' series); else
    // the cell's own value (columns and diagonals).
    // False (with the reason kept) when the cell cannot take the sum. A
    // subtraction from a cell without a value is noted for a warning.
    bool AddToCell(CDataObject* object, int row, int column, double delta, bool incremental, bool subtracting);
    // Keeps the reason of a failed import; returns -1 for FillArray to pass on.
    int Fail(std::string reason);
    std::string CompanyText(long companyNumber) const;
    void RollBack();

    char m_dataYearText[8] = {};
    int m_dataYear = 0;
    std::unique_ptr<CCompanyList> m_companyList;
    std::unique_ptr<CLOBMap> m_lobMap;
    std::unique_ptr<CVarMap> m_varMap;
    std::string m_statisticsFolder;
    int m_mainTable = 0;
    int m_entitiesTable = 0;
    int m_triangleSize = -1;
    // The main window's status window; the instance may outlive the window
    // (it lives until the host releases it).
    qs::fw::StatusSinkPtr m_warnings;
    std::unique_ptr<CUtilityMap> m_utilityMap;
    int m_priorRowFlag = 0;
    bool m_sessionOpen = false;
    std::string m_importError;
    std::string m_startError;
    // Keeps why a map file was refused (a line per map file).
    void NoteMapError(const std::string& error);
    std::string m_mapError;   // the map files refused, a line each
    int m_lobMapResult = 0;   // the line-of-business map's load
    std::string m_importWarnings;
    bool m_subtractedFromBlank = false;

    struct Undo {
        CDataObject* object;
        int row, column;
        double value;
        bool hadValue;
        bool incremental;
    };
    std::vector<Undo> m_undo;
};
