#pragma once

#include <cstddef>
#include <cstdint>

/// Every bound on what a change may hold. Texts are measured in bytes.
namespace klv::netstate::limits {

inline constexpr size_t display_name = 255;
inline constexpr size_t place = 64;
inline constexpr size_t endpoint = 300;
inline constexpr size_t endpoints = 16;

inline constexpr size_t dns_servers = 16;
inline constexpr size_t transports = 8;
inline constexpr size_t obfuscation = 4096;

inline constexpr uint32_t invite_uses = 1000;
/// A guest's exits, the devices that it may reach, the people who may open a name.
inline constexpr size_t listed_keys = 4096;

/// With ".internal", the 253 bytes that DNS allows.
inline constexpr size_t name = 244;
inline constexpr size_t label = 63;
inline constexpr size_t ports = 64;

/// Of a subnet or a pool.
inline constexpr uint8_t longest_prefix = 30;

}  // namespace klv::netstate::limits
