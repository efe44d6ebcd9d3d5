/*
 * Keeps the open documents of one document type: a factory makes each document, which is then
 * loaded or started empty, named and given a frame window. OpenDocumentFile first looks for the
 * path among the open documents and makes a new one only when none matches. Both ways of making
 * meet in _DocumentMake; OpenDocumentFile turns its exceptions into a null result, while
 * DocumentNew lets them reach the caller. _documents owns the documents, and the pointers handed
 * out are valid only while it holds them.
 */
#include "Shell/DocTemplate.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>

#include "Shell/Application.h"
#include "Shell/BaseDoc.h"
#include "Shell/BaseFrame.h"
#include "Shell/DeviceAccess.h"
#include "Shell/MainFrame.h"
#include "Ui/UiServices.h"

namespace Orvik::Quorvane {

CDocTemplate::CDocTemplate(int resourceId, const QString& documentString, DocumentFactory document, FrameFactory frame)
    : _resourceId(resourceId), _strings(documentString.split(QLatin1Char('\n'))), _document(std::move(document)),
      _frame(std::move(frame))
{
}

CDocTemplate::~CDocTemplate()
{
    // Documents go first: their frames belong to the main window.
    while (!_documents.empty())
        _documents.pop_back();
}

QString CDocTemplate::DocStringGet(DocStringIndex index) const
{
    // An index past the last line of the document string gives an empty text, so a string with
    // fewer lines is accepted.
    return index < _strings.size() ? _strings[index] : QString();
}

bool CDocTemplate::Matches(const QString& path) const
{
    const QString extension = DocStringGet(FilterExt);
    // Any path ends with the empty string, so without the first test a template that has no
    // extension would match every file.
    return !extension.isEmpty() && path.endsWith(extension, Qt::CaseInsensitive);
}

CBaseDoc* CDocTemplate::OpenDocumentFile(const QString& path, bool visible)
{
    QString absolute;
    if (!path.isEmpty()) {
        // The same cleaned, absolute form goes to PathNameSet, so "x/../a.qvi" finds the document
        // opened as "a.qvi".
        absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        for (const auto& open : _documents)
            if (open->PathNameGet() == absolute) {
                if (!open->FramesGet().empty()) {
                    CBaseFrame* frame = open->FramesGet().front();
                    frame->show();
                    if (frame->mdiArea() != nullptr) frame->mdiArea()->setActiveSubWindow(frame);
                }
                return open.get();
            }
    }
    return FailureReported([&] { return _DocumentMake(absolute, visible); });
}

CBaseDoc* CDocTemplate::DocumentNew(bool visible)
{
    return _DocumentMake(QString(), visible);
}

CBaseDoc* CDocTemplate::FailureReported(const std::function<CBaseDoc*()>& make)
{
    // A document that cannot reach the device engine is not made: the user
    // was shown why, and the program goes on.
    try {
        return make();
    } catch (const device_access_error&) {
        return nullptr;
    } catch (const std::exception& e) {
        // Anything else the engine refuses: said once, the program goes on.
        Ui::MessageBox(QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
}

CBaseDoc* CDocTemplate::_DocumentMake(const QString& absolute, bool visible)
{
    CBaseDoc* document = nullptr;
    try {
        document = _document();
        if (document == nullptr) return nullptr;
        document->TemplateSet(this);
        // From here _documents owns the document, and a refusal or an exception below is undone
        // through DocumentDelete.
        AddDocument(document);
        const bool ready = absolute.isEmpty() ? document->OnNewDocument() : document->OnOpenDocument(absolute);
        if (!ready) {
            DocumentDelete(document);
            return nullptr;
        }
    } catch (...) {
        // Still null when the factory itself threw: there is nothing to remove then.
        if (document != nullptr) DocumentDelete(document);
        throw;
    }
    if (absolute.isEmpty()) {
        // One counter for all templates: the first untitled document of one type and the next of
        // another get 1 and 2.
        static int untitled = 0;
        document->SetTitle(DocStringGet(FileNewName) + QString::number(++untitled));
    } else {
        document->PathNameSet(absolute);
    }
    CBaseFrame* frame = _frame ? _frame(*document) : nullptr;
    if (frame != nullptr) InitialUpdateFrame(frame, *document, visible);
    return document;
}

void CDocTemplate::InitialUpdateFrame(CBaseFrame* frame, CBaseDoc& document, bool visible)
{
    frame->setWindowTitle(document.TitleGet());
    if (CApplication* application = CApplication::Instance())
        if (CMainFrame* main = application->MainFrameGet()) main->MdiAreaGet()->addSubWindow(frame);
    frame->PlacementRestore();
    if (visible) frame->show();
}

void CDocTemplate::AddDocument(CBaseDoc* document)
{
    _documents.emplace_back(document);
}

void CDocTemplate::CloseAllDocuments(bool)
{
    // DocumentsGet returns a copy, so a document removed from _documents while it closes does not
    // upset this loop.
    for (CBaseDoc* document : DocumentsGet())
        document->OnCloseDocument();
}

void CDocTemplate::DocumentDelete(CBaseDoc* document)
{
    const auto found = std::find_if(_documents.begin(), _documents.end(),
                                    [document](const auto& open) { return open.get() == document; });
    if (found == _documents.end()) return;
    // Moved out first, so the document is destroyed at the end of the function, when the list no
    // longer holds it.
    std::unique_ptr<CBaseDoc> going = std::move(*found);
    _documents.erase(found);
}

std::vector<CBaseDoc*> CDocTemplate::DocumentsGet() const
{
    std::vector<CBaseDoc*> documents;
    for (const auto& document : _documents)
        documents.push_back(document.get());
    return documents;
}

void CSMDIDocTemplate::AddDocument(CBaseDoc* document)
{
    CloseAllDocuments(false);
    CDocTemplate::AddDocument(document);
}

} // namespace Orvik::Quorvane
