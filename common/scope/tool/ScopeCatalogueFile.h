// A scope-channel catalogue for the command-line tool: one channel a line,
// "code,name,sign,precision,min,max" (UTF-8; '#' starts a comment).
#pragma once

#include <string>
#include <vector>

#include "ScopeTypes.h"

bool LoadScopeCatalogueFile(const std::string& path, std::vector<CChannelInfo>& out, std::string& error);
// The entry with that code, or a plain signed channel of scale 1 named "CH<code>".
CChannelInfo CatalogueChannel(const std::vector<CChannelInfo>& catalogue, int code);
