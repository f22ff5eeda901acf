#include "SuiteFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <mutex>

namespace tw {

namespace {

// Face names the windows use, as written in their layouts.
const QStringList& SuiteFaceNames()
{
    static const QStringList names = {
        QStringLiteral("宋体"),     QStringLiteral("新宋体"),   QStringLiteral("黑体"),
        QStringLiteral("微软雅黑"), QStringLiteral("楷体"),     QStringLiteral("SimSun"),
        QStringLiteral("NSimSun"),  QStringLiteral("SimHei"),   QStringLiteral("Microsoft YaHei"),
        QStringLiteral("KaiTi"),    QStringLiteral("MS Shell Dlg"), QStringLiteral("MS Shell Dlg 2"),
    };
    return names;
}

bool Installed(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

} // namespace

QString InstalledCjkFamily()
{
    static const QString family = [] {
        const QStringList preferred = {
            QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Noto Sans CJK SC"),  QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("Source Han Sans SC"), QStringLiteral("AR PL UMing CN"),
        };
        for (const QString& f : preferred)
            if (Installed(f))
                return f;
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        if (!chinese.isEmpty())
            return chinese.front();
        return QFontInfo(QFont()).family();
    }();
    return family;
}

QString MapFontFamily(const QString& family)
{
    if (!SuiteFaceNames().contains(family, Qt::CaseInsensitive) || Installed(family))
        return family;
    const QString cjk = InstalledCjkFamily();
    return cjk.isEmpty() ? family : cjk;
}

void InstallFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const QString& name : SuiteFaceNames())
            if (MapFontFamily(name) != name)
                QFont::insertSubstitution(name, MapFontFamily(name));
    });
}

QFont SuiteFont(const QString& family, int pointSize)
{
    InstallFontSubstitutions();
    QFont font;
    font.setFamilies({MapFontFamily(family)});
    font.setPointSize(pointSize);
    return font;
}

} // namespace tw
