#include "SuiteFonts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

namespace {

QGuiApplication* App()
{
    static int argc = 1;
    static char name[] = "fonts_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app;
}

} // namespace

TEST(SuiteFonts, FaceNamesThatAreNotInstalledBecomeTheCjkFont)
{
    App();
    const QString cjk = tw::InstalledCjkFamily();
    ASSERT_FALSE(cjk.isEmpty());
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
    for (const char* name : {"宋体", "SimSun", "MS Shell Dlg", "微软雅黑"}) {
        const QString family = QString::fromUtf8(name);
        if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
            continue;  // installed here: it stays itself
        SCOPED_TRACE(name);
        EXPECT_EQ(tw::MapFontFamily(family), cjk);
        const QFont font = tw::SuiteFont(family, 9);
        EXPECT_EQ(QFontInfo(font).family(), cjk);
        EXPECT_EQ(font.pointSize(), 9);
        // Widgets that name the face get the same font.
        EXPECT_EQ(QFontInfo(QFont(family, 9)).family(), cjk);
        // Digits and Chinese come from the one font.
        EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0x5B8B)));
    }
    // Names of other fonts are left alone.
    EXPECT_EQ(tw::MapFontFamily(QStringLiteral("DejaVu Sans")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(tw::MapFontFamily(QStringLiteral("Courier New")), QStringLiteral("Courier New"));
}
