// Document templates: the document strings of a document kind (title, file
// extension, filter) and the factories of its document, frame and view.
// Templates are registered with the application in a fixed order.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

class QWidget;

namespace Orvik::Quorvane {

class CBaseDoc;
class CBaseFrame;

class CDocTemplate {
public:
    /// Parts of the document string ("\nName\nNEW\nFilter (*.x)\n.x\nType.Id\nType").
    enum DocStringIndex {
        WindowTitle = 0,
        DocName,
        FileNewName,
        FilterName,
        FilterExt,
        RegFileTypeId,
        RegFileTypeName
    };

    using DocumentFactory = std::function<CBaseDoc*()>;
    /// Null: the kind shows no frame.
    using FrameFactory = std::function<CBaseFrame*(CBaseDoc&)>;

    CDocTemplate(int resourceId, const QString& documentString, DocumentFactory document, FrameFactory frame);
    virtual ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    int ResourceIdGet() const { return _resourceId; }
    QString DocStringGet(DocStringIndex index) const;
    /// Whether the path ends in this kind's extension (case-insensitive).
    bool Matches(const QString& path) const;

    /// An empty path makes a new untitled document; a path opens the file,
    /// or activates the document that has it open already. Null on failure
    /// (the user was told).
    virtual CBaseDoc* OpenDocumentFile(const QString& path, bool visible = true);
    /// A new untitled document; null when it would not start. What keeps it
    /// from being made passes on (device_access_error once the user was
    /// shown why) and leaves nothing.
    CBaseDoc* DocumentNew(bool visible = true);
    /// Runs `make` and tells the user, once, what kept a document from
    /// being made; null then.
    static CBaseDoc* FailureReported(const std::function<CBaseDoc*()>& make);
    virtual void AddDocument(CBaseDoc* document);
    /// Closes every document (`endSession` unused: the program goes on).
    void CloseAllDocuments(bool endSession);
    /// Takes the document out of the list and deletes it.
    void DocumentDelete(CBaseDoc* document);
    std::vector<CBaseDoc*> DocumentsGet() const;

protected:
    virtual void InitialUpdateFrame(CBaseFrame* frame, CBaseDoc& document, bool visible);

private:
    CBaseDoc* _DocumentMake(const QString& absolute, bool visible);

    int _resourceId;
    QStringList _strings;
    DocumentFactory _document;
    FrameFactory _frame;
    std::vector<std::unique_ptr<CBaseDoc>> _documents;
};

/// The workspace's template: at most one document open.
class CSMDIDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
    void AddDocument(CBaseDoc* document) override;
};

} // namespace Orvik::Quorvane
