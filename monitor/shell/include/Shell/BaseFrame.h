// The MDI child frame of every document: it records each move and resize in
// its document's placement and applies the stored placement when its view is
// first shown.
#pragma once

#include <QMdiSubWindow>

#include "Shell/Placement.h"

namespace Orvik::Quorvane {

class CBaseDoc;

class CBaseFrame : public QMdiSubWindow {
    Q_OBJECT

public:
    explicit CBaseFrame(CBaseDoc& document, QWidget* parent = nullptr);
    ~CBaseFrame() override;

    CBaseDoc* DocumentGet() const { return _document; }
    /// The placement of this frame now, in the MDI area's coordinates.
    Placement PlacementRead() const;
    /// Applies the document's placement when the restore rule allows it.
    void PlacementRestore();
    /// The frame's document is gone; the frame closes without asking.
    void DocumentForget() { _document = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _PlacementStore();

    CBaseDoc* _document;
    bool _restoring = false;
};

} // namespace Orvik::Quorvane
