/*
 * Turns the document's configuration into file bytes and back, and tells the user what went wrong.
 * Load and Store show a text of their own and then throw FailureShown, which marks the error as
 * already told. Load parses into a separate manager, so a refused file leaves the configuration
 * held before as it was. OnOpenDocument tests the path first and goes on to the base class when it
 * names a regular file that opens.
 */
#include "Admin/AdminDoc.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Ui/UiServices.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Admin {

namespace {

constexpr float RetiredVersion = 19.0f;

void LoadFailureShow(const QString& text)
{
    Ui::MessageBox(text);
    throw CBaseDoc::FailureShown();
}

QString NotOpened(const char* text)
{
    return QString::fromLatin1(text) + QStringLiteral(" The file was not opened.");
}

} // namespace

CAdminDoc::CAdminDoc()
{
    // No placement is kept: one outside every area is never applied.
    Placement none;
    none.left = none.top = none.right = none.bottom = -1;
    PlacementSet(none);
    SetModifiedFlag(false);
}

CAdminDoc* CAdminDoc::Create(bool addToWorkspace)
{
    return dynamic_cast<CAdminDoc*>(DocumentCreate(QStringLiteral(".qvc"), addToWorkspace));
}

void CAdminDoc::Store(std::ostream& stream)
{
    try {
        const std::string bytes = _configuration.FileBytesGet();
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } catch (const std::exception& e) {
        Ui::MessageBox(QStringLiteral("I/O error when saving configuration: ") + QString::fromLocal8Bit(e.what()) +
                       QStringLiteral("\nFile not saved."));
        throw FailureShown();
    }
}

void CAdminDoc::Load(std::istream& stream)
{
    Config::CManager read;
    try {
        read.FileBytesRead(std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()));
    } catch (const xstl::version_conflict<float>& e) {
        // Comparing floats with == is sound here, as 19 has an exact float value: a file of
        // version 19 gets the first text, one of version 21 gets Error 203.
        LoadFailureShow(e.found() == RetiredVersion ? NotOpened("This qvc format is no longer used.")
                                                    : NotOpened("Error 203."));
    } catch (const xstl::bad_checksum&) {
        LoadFailureShow(NotOpened("Error 204."));
    } catch (const std::exception& e) {
        LoadFailureShow(QStringLiteral("I/O error: ") + QString::fromLocal8Bit(e.what()));
    }
    _configuration = std::move(read);
}

bool CAdminDoc::OnOpenDocument(const QString& path)
{
    std::ifstream file(path.toStdString(), std::ios::binary);
    // errno is read right after the failed open, before a later call can change it. A folder may
    // open as a stream on some systems, hence the second test.
    const QString reason = !file ? QString::fromLocal8Bit(std::strerror(errno))
                           : !std::filesystem::is_regular_file(path.toStdString()) ? QStringLiteral("not a file")
                                                                                   : QString();
    if (!reason.isEmpty()) {
        Ui::MessageBox(QStringLiteral("I/O error: ") + path + QStringLiteral(": ") + reason);
        return false;
    }
    return CBaseDoc::OnOpenDocument(path);
}

} // namespace Orvik::Quorvane::Admin
