#pragma once

#include <string>

#include "core/base/files.h"

namespace klv::init {

/// An absolute path that a unit file can hold. systemd reads each kind of setting by rules of its own.
class UnitPath {
 public:
  static Result<UnitPath> of(const fs::path& path);
  /// For the start of a command line, where systemd takes less.
  static Result<UnitPath> of_program(const fs::path& path);

  /// As all the rest of a setting's line.
  std::string as_value() const;
  /// As one of a list, or as the program of a command line.
  std::string as_word() const;
  /// As a later word of a command line.
  std::string as_argument() const;

 private:
  explicit UnitPath(std::string path) : path_(std::move(path)) {}

  std::string path_;
};

}  // namespace klv::init
