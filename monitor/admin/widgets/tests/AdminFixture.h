// The editor's tests: the program started with or without the editor, and
// configuration files written, damaged and read back.
#pragma once

#include <QMdiArea>
#include <QSplitter>

#include "Admin/AdminDoc.h"
#include "Admin/AdminFrame.h"
#include "Admin/AdminTreeView.h"
#include "AdminModelFixture.h"
#include "Shell/BaseDoc.h"
#include "Shell/DocTemplate.h"
#include "Shell/MainFrame.h"
#include "ShellFixture.h"
#include "qvtest/Files.h"

namespace admintest {

using namespace Orvik::Quorvane;
using namespace Orvik::Quorvane::Admin;

/// The program's table row of the editor.
inline std::vector<TemplateRegistration> Templates()
{
    // The row is the same for both kinds of start; the standard program's tests expect no template
    // for .qvc files when the administrator flag is off.
    return {{&AddConfigurationTemplate, true, &ConfigurationCommandsConnect}};
}

class AdminTest : public shelltest::ShellTest {
protected:
    explicit AdminTest(bool administrator = true)
    {
        // This setting and the administrator flag go in ahead of InitInstance, so that the start
        // already runs with both.
        Orvik::Profile::CProfile().IntegerSet("Settings", "Load Last Workspace", 0);
        application.AdministratorSet(administrator);
        // EXPECT rather than ASSERT, because a gtest ASSERT returns from the function, which does
        // not compile in a constructor.
        EXPECT_TRUE(application.InitInstance());
    }

    std::string PathGet(const std::string& name) const { return FolderGet() + "/" + name; }

    /// Writes the configuration as a file; its path.
    std::string Written(const std::string& name, const Orvik::Config::CManager& configuration)
    {
        configuration.Write(PathGet(name));
        return PathGet(name);
    }

    CAdminDoc* Open(const std::string& path)
    {
        // A null result and a document of another class both come back as null, which FrameOf
        // accepts, so callers can chain the two calls and check once.
        return dynamic_cast<CAdminDoc*>(application.OpenDocumentFile(QString::fromStdString(path)));
    }

    CAdminFrame* FrameOf(CAdminDoc* document) const
    {
        return document == nullptr || document->FramesGet().empty()
                   ? nullptr
                   : qobject_cast<CAdminFrame*>(document->FramesGet().front());
    }

    std::size_t DocumentCount() const
    {
        std::size_t count = 0;
        for (CDocTemplate* docTemplate : application.DocTemplatesGet())
            count += docTemplate->DocumentsGet().size();
        return count;
    }

    // Constructed before the constructor's body runs, and destroyed before the ShellTest base,
    // whose members therefore outlive it.
    CApplication application{QStringList(), Templates()};
};

} // namespace admintest
