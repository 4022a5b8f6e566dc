#pragma once

#include <QSize>

#include "apps/desktop/kit/view.h"

class QImage;
class QWidget;

namespace klv::kit {

class Host;

struct WindowOptions {
  Text title;
  int width = 640;
  /// Without one the window cannot be resized, and its height follows its content.
  std::optional<int> height;
  QSize minimum{0, 0};
};

/// A view on the screen. Its widgets and their state exist only while it is open, so a closed one costs
/// nothing.
class Window {
 public:
  Window(View content, WindowOptions options);
  ~Window();

  /// Opens it, or brings it to the front.
  void open();
  void close();
  bool isOpen() const;

  /// `keys` as Qt writes them: "Ctrl+W".
  void addShortcut(const QString& keys, Action action);

  /// Only while it is open.
  QWidget& widget() const;

 private:
  View content_;
  WindowOptions options_;
  std::vector<std::pair<QString, Action>> shortcuts_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<class Reaction> closed_;
};

/// A picture of a view, at `scale` pixels for each logical one. It needs no display.
QImage render(const View& content, int width, std::optional<int> height, Appearance look, double scale = 2);

}  // namespace klv::kit
