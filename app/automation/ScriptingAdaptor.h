#pragma once
// The scripting server as clients call it: the interface
// "org.quillstone.Quillstone_QSEE" of the server "Quillstone.QSEE" at
// /org/quillstone/Application, one method per dispatch method in
// dispatch-id order with the dispatch types (long i, short n, BOOL b,
// string s, double and DATE d; by-reference arguments come back as out
// arguments after the result). Each call goes to the server document.
#include <functional>

#include "DispatchAdaptor.h"

class CQuillstoneAutomationDoc;

namespace qs::app {

inline constexpr char kScriptingProgId[] = "Quillstone.QSEE";

class ScriptingAdaptor : public qs::automation::DispatchAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillstone.Quillstone_QSEE")

public:
    // server gives the document (made on first use).
    ScriptingAdaptor(qs::automation::AutomationObject* object, std::function<CQuillstoneAutomationDoc*()> server);

public slots:
    int LoadTemplate(int templateId);
    int ModifyTemplate(int templateId);
    bool LoadQuery(int doc, const QString& profile, int structureId);
    int CreateFactorLibrary();
    int OpenFactorLibrary(const QString& name);
    bool ShowServerWindow(bool show);
    bool ShowDataWindow(int doc, int objectId, short layer, bool open);
    int Break(short unused, int doc);
    bool FloodFillMethodVariables();
    bool FloodFillSDFs();
    bool FloodFillUltimate();
    bool SaveDataTo(int doc, const QString& profileAndDate, bool& flag);
    bool CloseAllWindows();
    bool AppendNewEvaluation(int doc, bool growRows, bool growColumns, bool clearSelected);
    bool RemoveLastEvaluation(int doc);
    bool AppendOldestExposurePeriod(int doc);
    bool RemoveOldestExposurePeriod(int doc);
    bool CompressRows(int doc, const QString& period);
    bool CompressColumns(int doc, const QString& period);
    bool AppendAllPriorExposurePeriod(int doc);
    bool RemoveAllPriorExposurePeriod(int doc);
    int LoadDataObjectsIntoProjectDocument(const QString& profile, int structureId);
    bool AddProjectDocumentToProjectDocument(int targetDoc, int sourceDoc);
    bool StoreDataObjectsIntoProjectDocument(int doc, const QString& profile);
    bool CloseProjectDocument(int doc);
    bool LoadDatabaseMangager(int mode, const QString& database, const QString& logFile, const QString& options);
    bool UnloadDatabaseMangager();
    int OpenQuillstoneFileForImport(const QString& path);
    int OpenQuillstoneFileAsTemplate(const QString& path);
    int CreateQuillstoneTemplate();
    bool Print(const QString& printList);
    bool DuplicateTemplateInMemory(int doc);
    bool SaveData(int doc);
    bool CloseDFLDocument(int doc);
    bool TableMathWithValue(int doc, const QString& table, const QString& operation, double value);
    bool TableMathWithTable(int doc, const QString& table, const QString& operation, const QString& operandTable);
    int ManagePrintLists(int printListId);
    int ManageUDOs(int objectId, int category);
    int DeleteUDO(int objectId);
    bool RedimProjectDocument(int doc, short exposureCount, short exposureLength, short firstYear, short firstInterval,
                              short developmentCount, short developmentLength, short firstAge, short allPriorRow);
    bool SaveRollupDataAs(int doc, const QString& profile, double evaluationDate);
    bool AtTheEndOfLastScript(int doc, bool& stop);
    int ManageGraphStyles(int styleId);
    bool GenerateSummaryData(const QString& exportList, const QString& table, bool latestOnly);
    int ManageSummExportLists(int listId);
    bool QuillstonePostProcess(int doc, int code);
    bool GetQstoneProcessID(int& processId);
    bool SoftCloseQstoneProcess();
    bool SetLoginSecurityInfo(int userId, int b, int groupId, short activeGroup, short loginValue1, short loginValue2);
    int ManageExportedDataTable();
    bool CheckChangesInListObjects(int doc, int which);
    bool QSEEBatchFileExport(const QString& fileType, const QString& prefix);
    bool FloodFillInterpolatedSDFs();
    bool AtTheEndOfLastPermutation(int doc, bool& stop);

private:
    // Runs one method on the server document with no box or dialog waiting
    // for a person while the window is hidden; fallback when there is none.
    template <class Result, class Work>
    Result Run(Result fallback, Work work);

    std::function<CQuillstoneAutomationDoc*()> m_server;
};

}  // namespace qs::app
