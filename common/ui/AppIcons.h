#pragma once
#include <QIcon>
#include <QString>
#include <QStringList>

// The programs' own icon set: one SVG picture a command, drawn on a 32 x 32
// grid and rendered at whatever size and pixel ratio a button asks for, so
// the ribbon's 16 and 32 pixel images stay sharp at 200 % scaling.
namespace appicons {

// The icon of that name (a file name under resources/icons without ".svg");
// a null icon when there is no such picture.
QIcon Icon(const QString& name);
// Every name the set holds, sorted.
QStringList Names();
// The picture rendered at size x size device-independent pixels.
QImage Render(const QString& name, int size, qreal devicePixelRatio = 1.0);

// The images of the function view's tree, by image number (0 to 28).
QIcon FunctionTreeIcon(int image);
// The parameter editor's group tree: 0 the root, 1 to 3 the group levels.
QIcon ParamTreeIcon(int image);

}  // namespace appicons
