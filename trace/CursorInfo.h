// One row of the vertical and of the horizontal cursor table.
#pragma once

#include <QString>
#include <QVector>

struct X_CURSORINFO
{
    QString name;
    float a = 0.0f;
    float b = 0.0f;
    float ba = 0.0f;
    float rms = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
};

struct Y_CURSORINFO
{
    QString name;
    float a = 0.0f;
    float b = 0.0f;
    float ba = 0.0f;
};

using XCursorArray = QVector<X_CURSORINFO>;
using YCursorArray = QVector<Y_CURSORINFO>;
