#pragma once

// What the YModem sender and the download worker report to their owner.
class ICallbackEvent {
public:
    enum EventType { kProgress = 2, kStepOrError = 5 };
    enum Report { kStep = 1, kError = 2 };

    virtual ~ICallbackEvent() = default;
    // kStepOrError: first = kStep or kError, second = the code;
    // kProgress: second = percent.
    virtual int Notify(int type, int first, int second) = 0;
    virtual bool IsQuit() = 0;
};
