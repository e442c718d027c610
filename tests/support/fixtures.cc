/*
 * Builds configuration and system records in memory, as structures or raw bytes.
 */
#include "support/fixtures.h"

#include <cstring>

ConfigRec FixtureConfig(std::string_view sys_path, std::string_view template_path) {
  ConfigRec config{};
  FillDefaults(config, template_path);
  config.SysPath.Assign(sys_path);
  return config;
}

std::string ConfigBytes(const ConfigRec& config) {
  return std::string(reinterpret_cast<const char*>(&config), sizeof config);
}

std::string SystemRecBytes(std::string_view data_path) {
  std::string bytes(1467, '\0');
  // The length byte precedes the text: a path of 6 characters stores 6 here and fills bytes 83 to
  // 88.
  bytes[82] = static_cast<char>(data_path.size());
  std::memcpy(&bytes[83], data_path.data(), data_path.size());
  return bytes;
}
