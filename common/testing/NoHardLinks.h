#pragma once

#include <string>

// While it lives, link() and linkat() of this program refuse with EPERM
// any new name under `folder`, as FAT and exFAT refuse every hard link.
// The test executable must link tw_no_hard_links: its link() stands in
// for the C library's for everything linked into the executable.
class NoHardLinksUnder {
 public:
  explicit NoHardLinksUnder(std::string folder);
  ~NoHardLinksUnder();
  NoHardLinksUnder(const NoHardLinksUnder&) = delete;
  NoHardLinksUnder& operator=(const NoHardLinksUnder&) = delete;
  // How many links were refused.
  static int Refused();
};
