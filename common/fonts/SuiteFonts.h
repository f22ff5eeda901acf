#pragma once
#include <QFont>
#include <QString>

// The suite's windows name the fonts of the system they were designed on
// (宋体, 新宋体, 黑体, 微软雅黑, MS Shell Dlg and their Latin names). Where such
// a font is not installed, the installed CJK font takes its place, so that
// Chinese text and the digits beside it come from one font whose metrics
// the windows measure. Every window takes its fonts from here.
namespace tw {

// The installed font used for the suite's CJK faces: the first present of
// the preferred families, else the one the font configuration picks for
// Chinese text. Empty only when no font is installed at all.
QString InstalledCjkFamily();

// The family a window should use for a font name: the name itself when that
// font is installed or is not one of the suite's face names, else the
// installed CJK family.
QString MapFontFamily(const QString& family);

// A font of that family (mapped) and point size. Also makes the mapping
// take effect for fonts that widgets and style sheets name (once).
QFont SuiteFont(const QString& family, int pointSize);

// Installs the mapping as font substitutions; repeated calls do nothing.
void InstallFontSubstitutions();

} // namespace tw
