// The notifications the trace window and its cursor dialog post to each other
// and to the owner window: a message number with two arguments.
#pragma once

#include <QEvent>
#include <QPointer>

class QObject;

class TraceMessageEvent : public QEvent
{
public:
    // Message numbers.
    static constexpr int kYRangeChanged = 2024;    // to the owner: Y ranges changed by the mouse
    static constexpr int kCursorDlgClosed = 2025;  // to the owner: the cursor dialog was closed
    static constexpr int kCursorDlgNotify = 2034;  // cursor dialog to trace window, lParam = code
    static constexpr int kUpdateScrollBar = 2035;  // trace window to itself

    TraceMessageEvent(int message, long long wParam = 0, long long lParam = 0);

    static QEvent::Type EventType();

    int message() const { return m_message; }
    long long wParam() const { return m_wParam; }
    long long lParam() const { return m_lParam; }

    // Posts the message to the receiver; does nothing when it is null.
    static void Post(QObject* receiver, int message, long long wParam = 0, long long lParam = 0);

private:
    int m_message;
    long long m_wParam;
    long long m_lParam;
};
