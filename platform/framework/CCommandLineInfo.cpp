/*
 * Turns the program's argument list into a shell command, a file name, printer details and flags
 * for embedded, automated or splash-free starts. ParseArguments decides for each argument whether
 * it is a switch or a plain parameter. It passes the argument on to ParseParam, along with whether
 * it is the last one. ParseParam sends switches to ParseParamFlag and everything else to
 * ParseParamNotFlag, then lets ParseLast settle the final command. Switch names match without
 * regard to case, and a switch that matches no name changes nothing.
 */
#include "CCommandLineInfo.h"

#include <QFileInfo>

void CCommandLineInfo::ParseParam(const QString& pszParam, BOOL bFlag, BOOL bLast) {
    if (bFlag) ParseParamFlag(pszParam);
    else ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

void CCommandLineInfo::ParseArguments(const QStringList& arguments) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Switches may begin with "/" as well as "-", but so does every
        // absolute path here: "/" starts a switch only when what follows is
        // a bare word that names no file ("/Automation", not "/home/a.qs5").
        const bool slashSwitch = arg.size() > 1 && arg.front() == u'/' && !arg.mid(1).contains(u'/') &&
                                 !QFileInfo::exists(arg);
        // A dash alone is a plain parameter, since a switch needs at least one character after its
        // leading "-" or "/"; that character is dropped, so "-pt" arrives as "pt".
        const bool flag = (arg.size() > 1 && arg.front() == u'-') || slashSwitch;
        ParseParam(flag ? arg.mid(1) : arg, flag, i == arguments.size() - 1);
    }
}

void CCommandLineInfo::ParseParamFlag(const QString& flag) {
    auto is = [&flag](const char* name) { return flag.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("pt")) {
        m_nShellCommand = FilePrintTo;
    } else if (is("p")) {
        m_nShellCommand = FilePrint;
    } else if (is("Register") || is("Regserver")) {
        m_nShellCommand = AppRegister;
    } else if (is("Unregister") || is("Unregserver")) {
        m_nShellCommand = AppUnregister;
    } else if (is("dde")) {
        m_nShellCommand = FileDDE;
    } else if (is("Embedding")) {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (is("Automation")) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    } else if (is("nologo")) {
        m_bShowSplash = FALSE;
    }
}

void CCommandLineInfo::ParseParamNotFlag(const QString& param) {
    // The first plain parameter is the file. After a print-to switch, the next three fill printer,
    // driver and port in turn, and any further parameters are dropped. For example, "-pt a.qs5 Lab
    // drv lpt" gives file a.qs5, printer Lab, driver drv and port lpt.
    if (m_strFileName.isEmpty()) m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.isEmpty()) m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.isEmpty()) m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.isEmpty()) m_strPortName = param;
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
    // This applies only after the last argument. A file named while the command is still FileNew
    // turns the start into opening that file, and a print or register command stays as it is.
    if (bLast && m_nShellCommand == FileNew && !m_strFileName.isEmpty()) m_nShellCommand = FileOpen;
}
