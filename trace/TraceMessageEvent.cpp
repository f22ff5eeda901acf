#include "TraceMessageEvent.h"

#include <QCoreApplication>

TraceMessageEvent::TraceMessageEvent(int message, long long wParam, long long lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type TraceMessageEvent::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void TraceMessageEvent::Post(QObject* receiver, int message, long long wParam, long long lParam)
{
    if (receiver == nullptr)
        return;
    QCoreApplication::postEvent(receiver, new TraceMessageEvent(message, wParam, lParam));
}
