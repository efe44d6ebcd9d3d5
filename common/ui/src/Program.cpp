/*
 * Draws the window icon from an SVG resource and gives the product's name and version as text.
 * ProgramLookSet puts the icon on the application and sets up the caption fitting, which does
 * nothing before the application object exists.
 */
#include "Ui/Program.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "Ui/CaptionFit.h"
#include "Ui/Console.h"

namespace Orvik::Ui {

namespace {

constexpr char IconResource[] = ":/quorvane/quorvane.svg";
constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace

QIcon ProgramIconGet()
{
    // Drawn here rather than left to an image plugin, so the icon shows
    // wherever the programs run.
    static const QIcon icon = [] {
        QIcon drawn;
        QSvgRenderer renderer{QString::fromLatin1(IconResource)};
        // The static keeps an empty icon too: after a failed load, later calls do not try again.
        if (!renderer.isValid()) return drawn;
        for (int size : Sizes) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            // The painter must let go of the pixmap before it is copied into the icon.
            painter.end();
            drawn.addPixmap(pixmap);
        }
        return drawn;
    }();
    return icon;
}

void ProgramIconSet()
{
    QApplication::setWindowIcon(ProgramIconGet());
}

void ProgramLookSet()
{
    ProgramIconSet();
    CaptionsFit();
}

QString ProductVersionGet()
{
    return QString::fromLatin1(SuiteVersionGet());
}

QString ProductLineGet()
{
    return QStringLiteral("Quorvane ") + ProductVersionGet();
}

} // namespace Orvik::Ui
