#include "Ui/Program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include "qvtest/QtApplication.h"

namespace {

using namespace Orvik::Ui;

// The compiled-in drawing is found and drawn at every size a desktop asks
// for, and becomes the application's icon.
TEST(ProgramIcon, IsDrawnAtEverySizeAndBecomesTheApplicationsIcon)
{
    qvtest::Application();
    const QIcon icon = ProgramIconGet();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256}) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        // Something is drawn: the middle is opaque, a corner of the rounded
        // square is left clear.
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
        EXPECT_LT(qAlpha(image.pixel(0, 0)), 64) << size;
    }
    ProgramIconSet();
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), icon.cacheKey());
}

} // namespace
