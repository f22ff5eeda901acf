#include "CComPortTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CNumberText.h"
#include "CPortTable.h"
#include "ProgramFolder.h"
#include "TextTrim.h"

namespace {

using textutil::Trim;

std::string Lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

void CComPortTable::SetAlias(int number, const std::string& device)
{
    CPortTable::SetAlias(number, device);
}

void CComPortTable::ClearAliases()
{
    CPortTable::ClearAliases();
}

void CComPortTable::SetSysClassTtyRoot(const std::string& root)
{
    CPortTable::SetSysClassTtyRoot(root);
}

void CComPortTable::LoadAliases()
{
    std::ifstream in(ProgramFolder() + "/config.ini");
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            section = Lower(Trim(line.substr(1, line.find(']') - 1)));
            continue;
        }
        if (section != "serialport")
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Lower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (key.rfind("device", 0) != 0 || key.size() == 6 || value.empty())
            continue;
        const std::string digits = key.substr(6);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        // Digits past the int's range name no port.
        int64_t number = 0;
        if (!numtext::ParseDecimalInteger(digits, 0, INT32_MAX, &number))
            continue;
        if (CPortTable::Aliases().count(static_cast<int>(number)))
            continue;  // first match wins, and aliases already set stay
        CPortTable::SetAlias(static_cast<int>(number), value);
    }
}

int CComPortTable::PreselectedPort()
{
    const char* named = std::getenv(kPortVariable);
    if (named == nullptr)
        return 0;
    std::string text = Lower(Trim(named));
    if (text.rfind("com", 0) == 0)
        text = text.substr(3);
    // One to three decimal digits and nothing else; anything else names no port.
    if (text.empty() || text.size() > 3)
        return 0;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::string CComPortTable::DevicePath(int number)
{
    return CPortTable::DevicePath(number);
}

std::vector<int> CComPortTable::ListPorts()
{
    return CPortTable::ListPorts();
}

std::vector<std::string> EnumerateComPorts()
{
    std::vector<std::string> names;
    for (int n : CComPortTable::ListPorts())
        names.push_back("COM" + std::to_string(n));
    return names;
}
