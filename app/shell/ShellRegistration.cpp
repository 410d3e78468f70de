#include "shell/ShellRegistration.h"

#include <sstream>
#include <vector>

#include "CFile.h"
#include "core/AppRegistry.h"
#include "QsEnvironment.h"
#include "FileReplacement.h"

namespace qs::app {

namespace {

// What the entry holds now, to leave an unchanged one alone. Only a regular
// file is read: a pipe named where the entry belongs would hold the program's
// start until something wrote to it. Anything unread is taken as changed, and
// the replacement then tells why it cannot be written.
std::string ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, bytes, 1 << 20)) return {};
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

int GetProjectFileGenerationCount() { return kProjectFileGenerationCount; }

void RegisterProjectExtensions() {
    for (int g = 1; g <= kProjectFileGenerationCount; ++g)
        WriteClassesRootDefault(".qs" + std::to_string(g), "Quillstone.Document");
}

std::string DesktopEntryPath() { return qs::env::XdgDataHome() + "/applications/quillstone-qstone.desktop"; }
std::string MimePackagePath() { return qs::env::XdgDataHome() + "/mime/packages/quillstone.xml"; }

bool RegisterShellDocument(const std::string& progId, const std::string& iconIndex) {
    const std::string program = qs::env::ExecutableDirectory() + "/qstone";
    WriteClassesRootDefault(progId + "\\DefaultIcon", program + "," + iconIndex);

    std::string mimeTypes;
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (int g = 1; g <= kProjectFileGenerationCount; ++g) {
        const std::string type = "application/x-quillstone-qs" + std::to_string(g);
        mimeTypes += type + ";";
        xml << "  <mime-type type=\"" << type << "\">\n    <comment>Quillstone project</comment>\n"
            << "    <glob pattern=\"*.qs" << g << "\"/>\n  </mime-type>\n";
    }
    xml << "  <mime-type type=\"application/x-quillstone-dfl\">\n    <comment>Factor library</comment>\n"
        << "    <glob pattern=\"*.dfl\"/>\n  </mime-type>\n</mime-info>\n";
    mimeTypes += "application/x-quillstone-dfl;";

    std::ostringstream desktop;
    desktop << "[Desktop Entry]\nType=Application\nName=Quillstone\nComment=Actuarial loss-reserve workstation\n"
            << "Exec=\"" << program << "\" %f\nTerminal=false\nCategories=Office;Finance;\n"
            << "MimeType=" << mimeTypes << "\n";

    if (!qs::env::EnsureDirectory(qs::env::XdgDataHome() + "/applications") ||
        !qs::env::EnsureDirectory(qs::env::XdgDataHome() + "/mime/packages"))
        return false;
    bool ok = true;
    // Written only when changed, so every start does not touch the files.
    if (ReadAll(MimePackagePath()) != xml.str()) ok = qs::storage::ReplaceFile(MimePackagePath(), xml.str()) && ok;
    if (ReadAll(DesktopEntryPath()) != desktop.str())
        ok = qs::storage::ReplaceFile(DesktopEntryPath(), desktop.str()) && ok;
    return ok;
}

}  // namespace qs::app
