#include "CEditPageSetup.h"

#include <QFile>

#include "CArchive.h"
#include "CAtomicFile.h"
#include "CException.h"
#include "CFile.h"
#include "PrintContext.h"

namespace {
constexpr const char* kDefaultsFile = "PageSetup.def";
}

CEditPageSetup::CEditPageSetup(const qs::print::PrintContext& context) : m_pContext(&context) { LoadDefaults(); }

CEditPageSetup::CEditPageSetup(const QStringList* fieldNames) : m_pFieldNames(fieldNames) {}

CEditPageSetup::CEditPageSetup(const CEditPageSetup& other) : CPageSetup(other), m_pContext(other.m_pContext) {}

CEditPageSetup::CEditPageSetup(const CPageSetup& settings, const QStringList* fieldNames)
    : CPageSetup(settings), m_pFieldNames(fieldNames) {}

CEditPageSetup& CEditPageSetup::operator=(const CEditPageSetup& other) {
    CPageSetup::operator=(other);
    return *this;
}

CEditPageSetup& CEditPageSetup::operator=(const CPageSetup& other) {
    CPageSetup::operator=(other);
    return *this;
}

WORD CEditPageSetup::SetKeyValue(WORD key) {
    const qs::print::TraceScope trace(Context(), "WORD CEditPageSetup::SetKeyValue(WORD p_key)");
    m_nKeyValue = key;
    return 0;
}

const qs::print::PrintContext& CEditPageSetup::Context() const {
    static const qs::print::PrintContext none;
    return m_pContext != nullptr ? *m_pContext : none;
}

QString CEditPageSetup::DefaultsPath() const { return Context().WorkingFile(QString::fromLatin1(kDefaultsFile)); }

BOOL CEditPageSetup::LoadDefaults() {
    CFile file;
    if (!file.Open(DefaultsPath().toStdString(), CFile::modeRead | CFile::shareDenyNone)) return FALSE;
    CPageSetup read;
    try {
        PageSetupVersionScope version(1);
        CArchive ar(&file, CArchive::load, 4096);
        read.Serialize(ar);
        ar.Close();
    } catch (const CException&) {
        // A damaged defaults file: the settings stay as they were.
        file.Abort();
        return FALSE;
    }
    file.Abort();
    CPageSetup::operator=(read);
    return TRUE;
}

BOOL CEditPageSetup::SaveDefaults(QString* error) const {
    CAtomicFile file;
    const auto fail = [&](const std::string& why) {
        if (error) *error = QFile::decodeName(QByteArray::fromStdString(why));
        return FALSE;
    };
    if (!file.Open(QFile::encodeName(DefaultsPath()).toStdString())) return fail(file.ErrorMessage());
    try {
        CArchive ar(&file, CArchive::store, 4096);
        CPageSetup copy(*this);
        copy.Serialize(ar);
        ar.Close();
        file.Commit();
    } catch (const CException& e) {
        file.Abort();
        return fail(e.what());
    }
    return TRUE;
}
