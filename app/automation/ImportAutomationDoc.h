#pragma once
// The import server: an outside program pushes table data into project
// files. It opens (or creates) a project file of a given structure, puts
// data into its tables one object at a time, saves and closes it. A target
// file that exists already raises the import action question
// (CImportActionDlg) unless the user chose to apply one action to all files.
//
// Every method reports by its result; a failure also writes a line to the
// script log (while the program is not driven by a person), never a message
// box. A project the user had open before the client asked for it stays
// open whatever happens: the server closes only what it opened itself.
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "CDocument.h"
#include "CView.h"
#include "automation/ImportDocumentHandles.h"

class CProjectDoc;

// The structure argument of OpenFile as the client passed it: an array
// of 32-bit integers of one dimension is the only kind it may be.
struct ImportStructureArgument {
    bool isLongArray = true;
    int dimensions = 1;
    std::vector<std::int32_t> values;
};

// An exception a method raises to its client instead of a result.
struct ImportDispatchException {
    int code = 0;
    QString description;
};

// The ten structure values: exposure count and length (months), first year
// and interval, development count and length (months), first age (months),
// the all-prior flag and the two calculated layers (either order).
using ImportStructure = std::array<std::int16_t, 10>;

class CQuillstoneStandaloneDoc : public CDocument {
public:
    CQuillstoneStandaloneDoc();
    ~CQuillstoneStandaloneDoc() override;

    // Dispatch methods, in dispatch-id order.
    BOOL ShowServerWindow(BOOL show);
    // Result: the document handle, or -1 with outcome 1 (refused or failed),
    // 2 (Skip File) or 3 (Cancel import). A structure that differs comes
    // back in structure (raising 1001-1003 when it cannot take it).
    std::int32_t OpenFile(const ImportStructure& values, const QString& path, ImportStructureArgument& structure,
                          std::int32_t& outcome, BOOL append, std::optional<ImportDispatchException>& exception);
    // 0 on success; the kernel's status, or -100 for an unexpected failure.
    // data null: the client's value is no table of numbers (status 1).
    std::int32_t PutData(std::int32_t doc, const QString& source, const QString& layer, const QString& table,
                         const std::vector<std::vector<double>>* data, BOOL flag);
    BOOL SaveDocument(std::int32_t doc, const QString& path);
    void QsImport_ResetQsImportAskDlg();
    BOOL CloseProjectDocument(std::int32_t doc);

    // The stored answer of the import action question.
    int m_nImportAction = 0;
    int m_nOutcome = 2;
    BOOL m_bApplyToAll = FALSE;

    // The import action for fileName: the question's answer, or the stored
    // one while apply-to-all holds.
    int AskImportAction(const QString& fileName);

    // PutData's result for a handle no open document has.
    static constexpr std::int32_t kUnknownHandle = -1;

private:
    CProjectDoc* FindProjectDoc(std::int32_t handle);
    // The project file of path in any generation: the open document of it
    // (alreadyOpen), or the file opened without being shown. Null when no
    // generation exists, or when the file exists but cannot be read (failed,
    // with the document's reason in refusal when it gave one).
    CProjectDoc* FindOrOpenProject(const QString& path, bool& alreadyOpen, bool& failed, QString& foundPath,
                                   QString& refusal);
    CProjectDoc* CreateImportProject(const ImportStructure& values, const QString& fileName);
    // Closes a document this call opened, without a question.
    void Discard(CProjectDoc* doc);
public:
    // True while a project the server opened or made is still open.
    bool HoldsDocuments();

private:
    // The interactive flag comes back once the server holds no document.
    void ReturnToUserWhenDone();
    bool OpenedByServer(CProjectDoc* doc) const { return m_opened.count(doc) != 0; }
    void Log(const QString& text) const;
    // The project's own ten structure values.
    static ImportStructure ProjectStructure(CProjectDoc& doc);
    static bool SameStructure(const ImportStructure& a, const ImportStructure& b);
    static std::optional<ImportDispatchException> FillStructureArray(ImportStructureArgument& structure,
                                                                     const ImportStructure& values);

    qs::app::ImportDocumentHandles m_handles;
    // The documents this server opened or made (the others are the user's).
    std::set<CProjectDoc*> m_opened;
    // The file a new project was made for: where it is saved when neither
    // the document nor the save names one.
    std::map<CProjectDoc*, QString> m_newFilePaths;
};

class CQuillstoneStandaloneView : public CView {};
