// The configuration editor's document (.qvc): one configuration, stored as
// the configuration document file itself (no placement prefix). A file it
// cannot read is not opened, with the reason; a save that fails is told once
// and leaves the old file as it was.
#pragma once

#include "Shell/BaseDoc.h"
#include "config/Manager.h"

namespace Orvik::Quorvane {
class CApplication;
class CMainFrame;
} // namespace Orvik::Quorvane

namespace Orvik::Quorvane::Admin {

class CAdminDoc : public CBaseDoc {
public:
    static constexpr int ResourceId = 132;
    static constexpr char DocumentString[] =
        "\nQuorvane Monitor Configuration\nQVC\nQVM Configuration Files (*.qvc)\n.qvc\nAdmin.Document\nQVM Config File";

    /// Its frames open where the main window places new ones.
    CAdminDoc();

    /// A new configuration through the new-document dialog, added to the
    /// open workspace when asked; null when cancelled or failed.
    static CAdminDoc* Create(bool addToWorkspace);

    /// The document's content; the tree view and the dialogs change it.
    Config::CManager& ConfigurationGet() { return _configuration; }

    void Store(std::ostream& stream) override;
    void Load(std::istream& stream) override;
    /// A file that cannot be read is told as an I/O error.
    bool OnOpenDocument(const QString& path) override;

private:
    Config::CManager _configuration;
};

/// Registers template 132 (the editor's document, its frame, no view).
void AddConfigurationTemplate(CApplication& application);
/// Connects the main frame's editor commands: New Hardware, New Input and
/// New Output while an editor frame is active; New Configuration disabled.
void ConfigurationCommandsConnect(CMainFrame& frame);

} // namespace Orvik::Quorvane::Admin
