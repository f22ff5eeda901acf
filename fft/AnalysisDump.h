#pragma once

// Text table of the last analysis, written while a dump path is set.
// Fields are right-aligned, numbers fixed with 3 decimals (C locale); rows
// end with a carriage return, and a completed table with CR LF.

#include <cstdio>

namespace orvane {

class AnalysisDump {
public:
    // Opens (truncates) the file of the state's dump path and writes the
    // header; does nothing when no path is set or the file cannot be opened.
    explicit AnalysisDump(const char* header);
    ~AnalysisDump();
    AnalysisDump(const AnalysisDump&) = delete;
    AnalysisDump& operator=(const AnalysisDump&) = delete;

    bool active() const { return m_file != nullptr; }

    void text(const char* s, int width = 0);
    void integer(long long value, int width);
    void number(double value, int width); // fixed, 3 decimals
    void rounded(double value, int width); // rounded half away from zero, no decimals
    // Ends the table (CR LF) and closes the file.
    void end();

private:
    void put(const char* s, int length, int width);
    std::FILE* m_file = nullptr;
};

} // namespace orvane
