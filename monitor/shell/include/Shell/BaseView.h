// The base of the plain views (the chart view): applies its document's stored
// placement to its frame when first shown.
#pragma once

#include <QWidget>

namespace Orvik::Quorvane {

class CBaseDoc;

class CBaseView : public QWidget {
    Q_OBJECT

public:
    explicit CBaseView(CBaseDoc* document = nullptr, QWidget* parent = nullptr);
    CBaseDoc* DocumentGet() const { return _document; }
    /// Runs the placement-restore rule on the view's frame.
    virtual void OnInitialUpdate();

private:
    CBaseDoc* _document;
};

/// The frame a view lives in, or null.
class CBaseFrame;
CBaseFrame* FrameOf(QWidget* view);

} // namespace Orvik::Quorvane
