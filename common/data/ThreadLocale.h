#pragma once

// The program's interface locale (2052 simplified Chinese, 1028 traditional
// Chinese, 1033 English), set when the language is chosen at start-up.
// It picks the parameter database section of config.ini.
int GetThreadLocaleId();
void SetThreadLocaleId(int lcid);
