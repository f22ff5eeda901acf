// The port table's list texts (device and adapter from a sysfs fixture) and
// the reason a user may not open a port.
#include <gtest/gtest.h>

#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CPortTable.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A tty entry whose device link points into a device tree, as sysfs has it.
void Tty(const fs::path& root, const std::string& name, const fs::path& deviceDir) {
  fs::create_directories(root / "class" / name);
  fs::create_directories(deviceDir);
  fs::create_symlink(deviceDir, root / "class" / name / "device");
}

TEST(PortTable, ListTextsNameTheDeviceAndTheAdapter) {
  TempDir dir;
  const fs::path root = dir.Path();
  const fs::path usb = root / "devices/usb1/1-1";
  // An FTDI-like adapter: the serial device below the interface, the
  // product text on the USB device.
  Write(usb / "product", "USB-RS485\n");
  Tty(root, "ttyUSB0", usb / "1-1:1.0/ttyUSB0");
  // A CDC adapter naming its interface.
  Write(root / "devices/usb1/1-2/product", "Drive Port\n");
  Write(root / "devices/usb1/1-2/1-2:1.0/interface", "CDC Serial\n");
  Tty(root, "ttyACM0", root / "devices/usb1/1-2/1-2:1.0");
  // A UART without any name.
  Tty(root, "ttyS0", root / "devices/platform/serial8250");
  Write(root / "class/ttyS0/type", "4\n");
  CPortTable::SetSysClassTtyRoot((root / "class").string());
  CPortTable::SetAlias(9, "/dev/pts/7");

  struct Case {
    int number;
    const char* label;
  } cases[] = {
      {1, "COM1 (ttyS0)"}, {2, "COM2 (ttyUSB0, USB-RS485)"}, {3, "COM3 (ttyACM0, CDC Serial)"},
      {9, "COM9 (pts/7)"}, {4, "COM4"},  // maps to nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CPortTable::PortLabel(c.number), c.label);
    EXPECT_EQ(CPortTable::NumberOfLabel(c.label), c.number);
  }
  EXPECT_EQ(CPortTable::NumberOfLabel("ttyUSB0"), 0);
  EXPECT_EQ(CPortTable::NumberOfLabel("COM"), 0);
  CPortTable::ClearAliases();
  CPortTable::SetSysClassTtyRoot("");
}

// The reason names the group that may open the port. The check runs in a
// child that has given up root, as a user without that group would.
TEST(PortTable, APortTheUserMayNotOpenNamesTheGroupThatMay) {
  TempDir dir;
  const std::string device = dir.File("ttyUSB0");
  Write(device, "");
  EXPECT_EQ(CPortTable::AccessProblem(device), "");
  EXPECT_EQ(CPortTable::AccessProblem(dir.File("missing")), "");
  const struct group* dialout = ::getgrnam("dialout");
  if (::geteuid() != 0 || !dialout) GTEST_SKIP() << "needs root and a dialout group to stand for another user";
  ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
  ::chmod(dir.Path().c_str(), 0755);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const gid_t none = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(none) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string text = CPortTable::AccessProblem(device);
    if (::write(fds[1], text.data(), text.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(text.find(device), std::string::npos) << text;
  EXPECT_NE(text.find("dialout"), std::string::npos) << text;
}

}  // namespace
