#include "DataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(DataFolder, DefaultsBesideTheExecutableAndCanBeRedirected) {
    unsetenv("TW_DATA_DIR");
    tw::SetDataFolder("");
    const std::string program = tw::ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    EXPECT_EQ(tw::DataFolder(), program + "RiriData/");
    EXPECT_EQ(tw::DataPath("Devices\\a.db"), program + "RiriData/Devices/a.db");

    setenv("TW_DATA_DIR", "/tmp/env-data", 1);
    EXPECT_EQ(tw::DataFolder(), "/tmp/env-data/");
    tw::SetDataFolder("/tmp/set-data");
    EXPECT_EQ(tw::DataPath("setting.ini"), "/tmp/set-data/setting.ini");
    tw::SetDataFolder("");
    EXPECT_EQ(tw::DataFolder(), "/tmp/env-data/");
    unsetenv("TW_DATA_DIR");
    EXPECT_EQ(tw::DataFolder(), program + "RiriData/");
}
