#include "Ui/CaptionFit.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpacerItem>

namespace Orvik::Ui {

namespace {

// Room for the title bar's icon, its three buttons and the frame's own
// margins, in text lines: title bars often use a larger face than the
// program's, and a caption the desktop shortens is lost to the user.
constexpr int TitleBarLines = 9;
const QString FitterName = QStringLiteral("CaptionFitter");

// A message box sizes itself from its layout whenever it shows: the room its
// caption needs goes into the layout, as a row of its own.
class CCaptionRoom : public QSpacerItem {
public:
    CCaptionRoom() : QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed) {}
};

void MessageBoxFit(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    CCaptionRoom* room = nullptr;
    for (int index = 0; index < grid->count() && room == nullptr; ++index)
        room = dynamic_cast<CCaptionRoom*>(grid->itemAt(index));
    if (room == nullptr) {
        room = new CCaptionRoom;
        grid->addItem(room, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    }
    const QMargins margins = grid->contentsMargins();
    room->changeSize(CaptionWidthGet(box.windowTitle()) - margins.left() - margins.right(), 0, QSizePolicy::Minimum,
                     QSizePolicy::Fixed);
    grid->invalidate();
}

class CCaptionFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::WindowTitleChange) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog == nullptr || !dialog->isWindow()) return false;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            MessageBoxFit(*box);
            return false;
        }
        const int needed = dialog->windowTitle().isEmpty()
                               ? 0
                               : std::min(CaptionWidthGet(dialog->windowTitle()), dialog->maximumWidth());
        const int missing = std::max(needed - dialog->width(), 0);
        const int width = dialog->width() + missing;
        // Wrapped texts get the height they need at the dialog's width: a
        // top-level dialog is given the height of its controls' smallest
        // sizes, which cuts a wrapped question to its first line.
        const int height =
            dialog->hasHeightForWidth() ? std::max(dialog->height(), dialog->heightForWidth(width)) : dialog->height();
        if (missing == 0 && height == dialog->height()) return false;
        const QPoint corner = dialog->pos();
        dialog->resize(width, height);
        // A dialog about to show for the first time is centred by the dialog
        // itself afterwards, at its new size; one placed already keeps its
        // centre.
        const bool placed =
            dialog->testAttribute(Qt::WA_Moved) || (type == QEvent::WindowTitleChange && dialog->isVisible());
        if (placed) dialog->move(corner.x() - missing / 2, corner.y());
        return false;
    }
};

} // namespace

QString CaptionShownGet(const QString& title)
{
    // Without a display name of its own the program's name is given back,
    // and Qt adds nothing to captions.
    const QString name = QGuiApplication::applicationDisplayName();
    if (name == QCoreApplication::applicationName() || title.endsWith(name)) return title;
    return title.isEmpty() ? name : title + QStringLiteral(" \u2014 ") + name;
}

int CaptionWidthGet(const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(CaptionShownGet(title)) + TitleBarLines * metrics.height();
}

void CaptionsFit()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || application->findChild<QObject*>(FitterName, Qt::FindDirectChildrenOnly) != nullptr)
        return;
    auto* fitter = new CCaptionFitter(application);
    fitter->setObjectName(FitterName);
    application->installEventFilter(fitter);
}

} // namespace Orvik::Ui
