/*
 * Carries a document from its creation or loading through saving to its deletion. Load and Store
 * work on streams in memory and run inside Serialized, which turns exceptions into one box and a
 * false result, so a store that fails never touches the file. Closing has two steps: SaveModified
 * saves and decides, then OnCloseDocument parts the frames from the document and has the template
 * delete it. Members of the open workspace are only hidden, because the workspace closes them.
 * Changes of title and the coming close are announced to observers.
 */
#include "Shell/BaseDoc.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <utility>

#include <QDir>
#include <QFileInfo>

#include "Plintho/Debug.h"
#include "Plintho/File/AtomicFile.h"
#include "Shell/Application.h"
#include "Shell/BaseFrame.h"
#include "Shell/Dialogs.h"
#include "Shell/DocTemplate.h"
#include "Shell/ProgramEnd.h"
#include "Shell/Workspace.h"
#include "Ui/UiServices.h"

namespace Orvik::Quorvane {

namespace {

QString LoadErrorText(int error)
{
    switch (error) {
    case CBaseDoc::LogManager:
        return QStringLiteral("Current qvl does not match current qvc.  Please open a matching qvl or create a new "
                              "log manager.");
    case CBaseDoc::InputMonitor:
        return QStringLiteral("Current qvi does not match current qvc.  Please open a matching qvi or create a new "
                              "input monitor.");
    case CBaseDoc::Workspace:
        return QStringLiteral("Current qvw does not match current qvc.  Please click OK to open a matching qvw or "
                              "create a new workspace.");
    default:
        return QStringLiteral("Unknown error trying to load document");
    }
}

// `file`: the file being read, named so that the user knows which one it is.
void SerializeFailure(const QString& file, const char* text)
{
    const QString name = file.isEmpty() ? QString() : file + QStringLiteral(": ");
    Ui::MessageBox(QStringLiteral("Serialize Exception: ") + name + QString::fromLocal8Bit(text), Ui::Buttons::Ok,
                   Ui::Icon::Stop);
}

// Runs a store, or a load of `file` (not empty); false, the user told why,
// when it failed. Every refusal of a load is one box that names the file.
// A store's failure also gives its why.
bool Serialized(const std::function<void()>& work, const QString& file, QString* why = nullptr)
{
    // An empty name marks a store: OnSaveDocument passes none, FileRead its path.
    const bool loading = !file.isEmpty();
    // The order of the handlers matters: std::ios_base::failure derives from std::exception and
    // would never reach its own handler behind the general one. Only these two fill `why`; after
    // the other failures it stays empty, and the end note then gives no reason.
    try {
        work();
        return true;
    } catch (CBaseDoc::LoadError error) {
        // The words say why; the file is named on a line of its own.
        Ui::MessageBox(LoadErrorText(error) + QLatin1Char('\n') + file, Ui::Buttons::Ok, Ui::Icon::Stop);
    } catch (const CBaseDoc::FailureShown&) {
        // The document said why without the file: the framework's report
        // names it.
        if (loading)
            Ui::MessageBox(QStringLiteral("Unexpected file format.\n") + file, Ui::Buttons::Ok, Ui::Icon::Stop);
    } catch (const std::ios_base::failure& e) {
        // A reader that does not check its fields meets the stream's end.
        SerializeFailure(file, loading ? "the data ends early" : e.what());
        if (why != nullptr) *why = QString::fromLocal8Bit(e.what());
    } catch (const std::exception& e) {
        SerializeFailure(file, e.what());
        if (why != nullptr) *why = QString::fromLocal8Bit(e.what());
    }
    return false;
}

} // namespace

CBaseDoc::CBaseDoc()
{
    TitleSubject::publish(AspectTitle);
    ClosingSubject::publish(AspectClosing);
}

// Frames that are still attached would keep a pointer to a deleted document. After OnCloseDocument
// the list is already empty and nothing happens here.
CBaseDoc::~CBaseDoc()
{
    for (CBaseFrame* frame : _frames)
        frame->DocumentForget();
}

// The placement is all that the base class writes. An override has to call this at the same point
// of the stream as its Load calls the base, or the fields after it are read shifted.
void CBaseDoc::Store(std::ostream& stream)
{
    _placement.Write(stream);
}

void CBaseDoc::Load(std::istream& stream)
{
    _placement.Read(stream);
}

bool CBaseDoc::OnNewDocument()
{
    _modified = false;
    return true;
}

bool CBaseDoc::FileRead(const QString& path, const std::function<void(std::istream&)>& read)
{
    std::ifstream file(path.toStdString(), std::ios::binary);
    if (!file) {
        Ui::MessageBox(QStringLiteral("Cannot open the file ") + path + QStringLiteral("."));
        return false;
    }
    // Reading works on a copy of the whole file in memory. Reaching the end is no error by itself,
    // as eofbit is not among the exceptions; reading beyond it sets failbit and throws. An empty
    // file therefore fails at its first field.
    std::istringstream stream(std::string(std::istreambuf_iterator<char>(file), {}));
    // A short file ends the load with an exception, not with zeros.
    stream.exceptions(std::ios::failbit | std::ios::badbit);
    return Serialized([&] { read(stream); }, path);
}

bool CBaseDoc::OnOpenDocument(const QString& path)
{
    if (!FileRead(path, [this](std::istream& stream) { Load(stream); })) return false;
    // Loading may go through setters that mark the document as changed, so the flag is cleared
    // after it. A failed load skips this and can leave the document partly filled.
    _modified = false;
    return true;
}

bool CBaseDoc::OnSaveDocument(const QString& path)
{
    std::ostringstream stream;
    stream.exceptions(std::ios::failbit | std::ios::badbit);
    QString why;
    if (Serialized([&] { Store(stream); }, QString(), &why)) {
        try {
            // Runs only when the store is complete in memory. The changed flag is cleared after
            // it, so a write that throws leaves the document marked as before.
            Plintho::File::CAtomicFile::Save(path.toStdString(), stream.str());
            _modified = false;
            _saveFailed = false;
            return true;
        } catch (const std::exception& e) {
            SerializeFailure(QString(), e.what());
            why = QString::fromLocal8Bit(e.what());
        }
    }
    // As the program ends unasked, nothing saves it later.
    EndNoteAdd("The document " + path.toStdString() + " could not be saved, and its changes are lost" +
               (why.isEmpty() ? std::string() : ": " + why.toStdString()) + ".");
    return false;
}

void CBaseDoc::OnCloseDocument()
{
    // A copy, since FrameRemove takes the frames out of _frames while the loop runs.
    const std::vector<CBaseFrame*> frames = _frames;
    for (CBaseFrame* frame : frames) {
        // The frame forgets the document before it closes, so that closing the window does not
        // lead back to a document that is about to be deleted.
        frame->DocumentForget();
        FrameRemove(frame);
        frame->close();
        // Deleted later because the close may have started in one of the frame's own handlers,
        // which still has to return.
        frame->deleteLater();
    }
    // Has to stay the last statement: the members are gone after it. A document without a template
    // is not deleted here.
    if (_template != nullptr) _template->DocumentDelete(this); // deletes this
}

// A cancelled and a failed save both give false; SaveModified calls _FileSave itself because it
// has to tell them apart.
bool CBaseDoc::DoFileSave()
{
    return _FileSave() == SaveResult::Saved;
}

CBaseDoc::SaveResult CBaseDoc::_FileSave()
{
    QString path = _path;
    if (path.isEmpty()) {
        Ui::FileRequest request;
        request.caption = QStringLiteral("Save As");
        request.initial = _title;
        if (_template != nullptr) {
            const QString extension = _template->DocStringGet(CDocTemplate::FilterExt);
            request.filter = _template->DocStringGet(CDocTemplate::FilterName);
            // Drops the leading dot: ".qvl" becomes "qvl".
            request.defaultSuffix = extension.mid(1);
        }
        path = Ui::Services().FileSave(request);
        if (path.isEmpty()) return SaveResult::Cancelled;
    }
    if (!OnSaveDocument(path)) return SaveResult::Failed;
    // A document gets a new path only after it has been saved there. Saving under the known path
    // leaves title and recent files untouched.
    if (path != _path) PathNameSet(path);
    return SaveResult::Saved;
}

// True means that the document may be closed now. It saves without looking at the changed flag,
// and a cancelled Save As does not count as a failure, so closing then goes on without a file.
bool CBaseDoc::SaveModified()
{
    Plintho::Debug::Output("CBaseDoc::SaveModified\n");
    IWorkspace* workspace = WorkspaceGet();
    if (workspace != nullptr && workspace->DocumentContains(this)) {
        if (!_frames.empty()) {
            CBaseFrame* frame = _frames.front();
            if (frame->isMaximized()) frame->showNormal();
            frame->hide();
        }
        // The answer for a member is false so that the caller leaves it open; its window is only
        // hidden, and it goes with the workspace.
        return false;
    }
    // The save comes first: a document whose save failed stays open with its
    // changes, and its file as it was.
    if (_FileSave() == SaveResult::Failed) {
        // The first failure refuses the close without a question, so the user can try again. From
        // the second one in a row the user is asked whether to lose the changes. A save that
        // succeeds in between clears the flag in OnSaveDocument.
        const bool askedBefore = std::exchange(_saveFailed, true);
        if (!askedBefore ||
            Ui::MessageBox(QStringLiteral("The document could not be saved. Close it anyway and lose the changes?"),
                           Ui::Buttons::YesNo, Ui::Icon::Question) != Ui::Button::Yes)
            return false;
    }
    // Told only once closing is agreed, while the document still exists for the observers to look
    // at.
    ClosingSubject::notify(AspectClosing);
    return true;
}

bool CBaseDoc::CanCloseFrame(CBaseFrame*)
{
    return SaveModified();
}

void CBaseDoc::PathNameSet(const QString& path, bool addToRecent)
{
    // Makes the path absolute and resolves its dots, so that "logs/../a.qvl" and "a.qvl" give the
    // same entry in the recent files.
    _path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    SetTitle(QFileInfo(_path).fileName());
    if (addToRecent && CApplication::Instance() != nullptr) CApplication::Instance()->RecentFilesGet().Add(_path);
}

void CBaseDoc::SetTitle(const QString& title)
{
    _title = title;
    for (CBaseFrame* frame : _frames)
        frame->setWindowTitle(title);
    // Comes after the title is stored, as the observers get the document itself and may read the
    // new title from it.
    TitleSubject::notify(AspectTitle, *this);
}

void CBaseDoc::PlacementSet(const Placement& placement)
{
    _placement = placement;
    _modified = true;
}

void CBaseDoc::FrameAdd(CBaseFrame* frame)
{
    _frames.push_back(frame);
}

void CBaseDoc::FrameRemove(CBaseFrame* frame)
{
    std::erase(_frames, frame);
}

bool CBaseDoc::AddToWorkspaceEnabled() const
{
    IWorkspace* workspace = WorkspaceGet();
    return workspace != nullptr && &workspace->DocumentGet() != this && !workspace->DocumentContains(this);
}

void CBaseDoc::OnAddToWorkspace()
{
    if (IWorkspace* workspace = WorkspaceGet()) workspace->DocumentInsert(this, true);
}

CBaseDoc* CBaseDoc::DocumentCreate(const QString& extension, bool add)
{
    return CDocTemplate::FailureReported([&] { return DocumentMake(extension, add); });
}

// Asks for a path, makes the document and saves it at once, so that a workspace is only given
// documents whose file exists. Null means an unknown extension, a cancelled dialog, or a document
// that could not be made or saved.
CBaseDoc* CBaseDoc::DocumentMake(const QString& extension, bool add)
{
    CApplication* application = CApplication::Instance();
    CDocTemplate* found = nullptr;
    if (application != nullptr)
        for (CDocTemplate* docTemplate : application->DocTemplatesGet())
            if (docTemplate->DocStringGet(CDocTemplate::FilterExt) == extension) {
                found = docTemplate;
                break;
            }
    if (found == nullptr) {
        Ui::MessageBox(QStringLiteral("Invalid document found."));
        return nullptr;
    }
    CDocCreateDialog dialog(extension);
    if (Ui::DialogRun(dialog) != QDialog::Accepted) return nullptr;
    CBaseDoc* document = found->DocumentNew();
    if (document == nullptr) return nullptr;
    const QString path = dialog.PathGet() + extension;
    // The path is set before the save here, unlike in _FileSave, which is why a failed save has to
    // take it off the recent files again.
    document->PathNameSet(path);
    if (!document->OnSaveDocument(path)) {
        // The document exists nowhere but here: it goes, nothing is added.
        application->RecentFilesGet().Remove(document->PathNameGet());
        // Deletes the document through its template, so the path had to be read from it before
        // this call.
        document->OnCloseDocument();
        return nullptr;
    }
    if (add)
        if (IWorkspace* workspace = WorkspaceGet()) workspace->DocumentInsert(document, true);
    Placement placement = document->PlacementGet();
    placement.left = placement.top = placement.right = placement.bottom = -1;
    // Written straight to the member, because PlacementSet would mark the document just saved as
    // changed. The file keeps the placement it was saved with.
    document->_placement = placement;
    return document;
}

} // namespace Orvik::Quorvane
