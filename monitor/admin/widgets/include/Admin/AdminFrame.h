// The configuration editor's frame: a splitter of one row, the empty form
// view on the left and the configuration's tree on the right. The document
// keeps no placement, so moving the frame changes nothing in it.
#pragma once

#include "Shell/BaseFrame.h"

class QSplitter;

namespace Orvik::Quorvane::Admin {

class CAdminDoc;
class CAdminTreeView;

/// The empty form of the frame's left pane.
class CAdminView : public QWidget {
    Q_OBJECT

public:
    explicit CAdminView(QWidget* parent = nullptr);
};

class CAdminFrame : public CBaseFrame {
    Q_OBJECT

public:
    /// Makes both panes; the tree fills itself from the document.
    explicit CAdminFrame(CAdminDoc& document, QWidget* parent = nullptr);

    QSplitter* SplitterGet() const { return _splitter; }
    CAdminView* FormViewGet() const { return _form; }
    CAdminTreeView* TreeViewGet() const { return _tree; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSplitter* _splitter;
    CAdminView* _form;
    CAdminTreeView* _tree;
};

} // namespace Orvik::Quorvane::Admin
