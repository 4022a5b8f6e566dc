#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace klv::platform {

/// A process id alone is given out again; with the start time it names one process for good.
struct ProcessId {
  int32_t pid = 0;
  uint64_t startTime = 0;

  auto operator<=>(const ProcessId&) const = default;
};

/// A program that the user knows by name and starts from the desktop, as against a service or a tool.
struct Application {
  /// What identifies it on this machine: the file that describes it.
  QString path;
  /// Its maker's name for it, such as "org.example.Mail".
  QString identifier;
  /// In the user's language.
  QString name;
  /// A name in the icon theme, or a file.
  QString icon;

  bool operator==(const Application&) const = default;
};

/// The one place that says which application a process belongs to. Any thread may ask.
class Applications {
 public:
  virtual ~Applications() = default;

  /// Nothing once it is no longer installed.
  virtual std::optional<Application> at(const QString& path) = 0;

  /// Nothing for a system service, and for a process that has ended. A helper process counts as its
  /// application.
  virtual std::optional<Application> of(ProcessId process) = 0;
};

}  // namespace klv::platform
