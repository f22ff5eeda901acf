// Shared set-up of the trace tests: one application object, the pinned font,
// a parent widget with a trace window of a chosen size, and a few helpers.
#pragma once

#include "CFenwyTraceAPI.h"
#include "CGraphWnd.h"
#include "TraceMessageEvent.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Records the notifications a trace window posts to its owner.
class MessageRecorder : public QObject
{
public:
    std::vector<int> messages;
    bool event(QEvent* e) override;
    int count(int message) const;
};

class TraceWindowTest : public ::testing::Test
{
protected:
    // Creates a window whose drawing area is w x h (the scroll bar comes below).
    void MakeWindow(int w = 640, int h = 400);
    // Fills the data length and one curve per value list (all lists the same length).
    ICurveBase* AddCurve(const QString& name, const std::vector<float>& data);
    // Paints the window and returns the composed image.
    QImage Paint();
    // Processes posted events (scroll bar updates, notifications).
    static void Flush();
    // Saves the image beside the test output when a check on it failed.
    static void SaveOnFailure(const QImage& image, const char* name);
    // Saves the image to the build's artifacts folder.
    static void SaveArtifact(const QImage& image, const char* name);

    void TearDown() override;

    std::unique_ptr<QWidget> parent;
    std::unique_ptr<CFenwyTraceAPI> api;
    CGraphWnd* wnd = nullptr;
};

// Colour of a pixel as (r, g, b).
bool IsColor(const QImage& image, int x, int y, int r, int g, int b);
