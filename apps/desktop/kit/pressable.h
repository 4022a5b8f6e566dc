#pragma once

#include "apps/desktop/kit/stack.h"

namespace klv::kit {

/// Whatever is worked by a click, Space or Return. Its face is made of other views.
class Pressable : public Layers {
 public:
  Pressable(Container* parent, const View& face, Action action);

  QAccessible::Role kind = QAccessible::Button;
  /// Laid over the background under the pointer, and twice while pressed.
  Color hover = Color::primary.opacity(0.05);
  /// The room that a section's row has around it, which then reacts too.
  QMargins bleed;

  void bindChecked(const Condition& checked);

  QAccessible::Role role() const override { return kind; }
  QString spokenName() override;
  std::optional<bool> isChecked() const override { return checked_; }
  QWidget* tabStop() override;
  void press() override;

 protected:
  QMargins insets() const override { return attributes.padding + bleed; }
  void paint(QPainter& painter, const QRect& content) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  /// The options of one picker, this one among them.
  std::vector<Pressable*> alternatives();
  void moveChoice(int step);

  Action action_;
  std::optional<bool> checked_;
  bool down_ = false;
};

/// Around the options of which one is chosen. Tab stops at that one, and the arrow keys choose another.
class ChoiceGroup final : public Layers {
 public:
  using Layers::Layers;

  QAccessible::Role role() const override { return QAccessible::List; }
  QString spokenName() override { return labelledName(); }
  QString spokenValue() override;

  std::vector<Pressable*> options();
};

}  // namespace klv::kit
