// Settings store standing in for the Windows registry (internal).
//
// One text file holds keys and their values:
//
//   # comment (also ';')
//   [HKLM\SOFTWARE\Korvalis\Setup]
//   NORVACOMMON = /opt/korvalis/common
//   Quoted      = "  keeps its blanks  "
//   Count       = dword:0000002a
//
// The file is $VELQUOR34_REGISTRY, else /etc/velquor34/registry.conf. It is
// read afresh at every query (queries are rare), so no state is kept. Root,
// key path and value name compare without regard to case; '/' and '\' both
// separate key path parts; "HKEY_LOCAL_MACHINE" and "HKLM" (likewise HKCU,
// HKCR, HKU) name the same root. When a value appears twice, the later wins.
#pragma once

#include <cstdint>
#include <string>

namespace vq34 {

constexpr const char* kRegistryEnv = "VELQUOR34_REGISTRY";
constexpr const char* kRegistryDefaultPath = "/etc/velquor34/registry.conf";
constexpr const char* kRegLocalMachine = "HKLM";

// The settings file in use.
std::string registry_path();

// Reads a text value. False when the file, key or value is missing, or the
// value is a "dword:" value.
bool registry_get_string(const char* root, const char* key, const char* value_name, std::string& out);

// Reads a 32-bit value written as "dword:<hex>" or as a plain number
// (decimal, or hex with 0x). False when missing or not a number in 0..0xFFFFFFFF.
bool registry_get_dword(const char* root, const char* key, const char* value_name, uint32_t& out);

}  // namespace vq34
