// The base of the report-list views (real-time report, log list): a table
// whose clicks, check boxes, header clicks and in-place edits reach eight
// overridable hooks.
#pragma once

#include <QString>
#include <QTableWidget>

namespace Orvik::Quorvane {

class CBaseDoc;

/// A cell as the hooks see it.
struct ReportItem {
    int row = -1;
    int column = -1;
    bool hasCheck = false;
    bool checked = false;
    QString text;
};

class CBaseReportView : public QTableWidget {
    Q_OBJECT

public:
    explicit CBaseReportView(CBaseDoc* document = nullptr, QWidget* parent = nullptr);
    ~CBaseReportView() override;

    CBaseDoc* DocumentGet() const { return _document; }
    /// The cell's record; an empty one outside the table.
    ReportItem ItemGet(int row, int column) const;
    /// Runs the placement-restore rule on the view's frame.
    void OnInitialUpdate();

    virtual void ItemsFill() {}
    /// The check state is already flipped and stored.
    virtual void ItemCheckToggle(const ReportItem&) {}
    virtual void ItemClick(const ReportItem&) {}
    virtual void ItemDoubleClick(const ReportItem&) {}
    virtual void ItemRightClick(const ReportItem&) {}
    /// True suppresses the table's own sorting.
    virtual bool ColumnClick(int) { return false; }
    /// True accepts the new text (`item.text`).
    virtual bool ItemEditEnd(const ReportItem&) { return true; }
    virtual void ItemEditKillFocus(const ReportItem&) {}

    /// The rows a window keeps in sight at least (fewer when it has fewer).
    static constexpr int kRowsLeast = 2;
    /// Room for the header, kRowsLeast rows (one at least, even while
    /// there is none) and the horizontal scroll bar.
    QSize minimumSizeHint() const override;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    friend class CReportEditDelegate;
    bool _CheckHit(const QModelIndex& index, const QPoint& position);

    CBaseDoc* _document;
};

} // namespace Orvik::Quorvane
