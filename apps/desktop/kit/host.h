#pragma once

#include "apps/desktop/kit/stack.h"

namespace klv::kit {

/// The root of the nodes of one window. It lays them out, moves the focus among them and shows where that is.
class Host final : public Layers {
 public:
  /// Without a height, it is as high as its content.
  Host(const View& content, int width, std::optional<int> height);
  ~Host() override;

  Action closed;

  void invalidate() override;
  QAccessible::Role role() const override { return QAccessible::Window; }
  QString spokenName() override { return windowTitle(); }

 private:
  class FocusRing;

  void layOut();
  void arrange(const QRect& content) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

  bool followsContent_;
  std::unique_ptr<FocusRing> ring_;
  Reaction layout_{[this] { layOut(); }, Reaction::Turn::last};
};

}  // namespace klv::kit
