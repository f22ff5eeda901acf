#pragma once
#include <memory>
#include <string>

#include "CGlobalModule.h"

class CADODataBase;

// Reading a drive model's parameter database into a dictionary.
namespace ecat {

// The database password travels in the connection string; it is a setting
// of the program, never shown or logged.
void SetDatabasePassword(const std::string& password);
const std::string& DatabasePassword();

int LoadParameterDatabase(CGlobalModule* module, CADODataBase* connection, const std::string& path);
int LoadParameterTable(CGlobalModule* module, CADODataBase* connection);
int LoadGroupTable(CGlobalModule* module, CADODataBase* connection);
int LoadOscChannelTable(CGlobalModule* module, CADODataBase* connection);

}  // namespace ecat
