#pragma once

#include <chrono>
#include <vector>

#include "apps/desktop/kit/style.h"
#include "apps/desktop/kit/value.h"

namespace klv::kit {

class Container;
class Element;
class Node;

enum class Align { start, center, end };

/// The description of something to show. It is cheap to copy and makes widgets only once it is in a window.
/// Each modifier gives a changed copy. Sizes are logical pixels.
class View {
 public:
  /// Nothing, which takes no room.
  View() = default;

  /// Built anew each time it is put on screen, so the state that `build` makes starts afresh.
  template <class Build>
    requires std::derived_from<std::invoke_result_t<const Build&>, View>
  View(Build build) : View(deferred(std::move(build))) {}

  /// Fonts and colours pass down to the texts and symbols inside that have none of their own.
  View font(Font font) const;
  View color(Value<Color> color) const;
  View secondary() const { return color(Color::secondary); }

  /// Inside the background and the size, whatever the order of the calls.
  View padding(int all) const { return padding(all, all); }
  View padding(int horizontal, int vertical) const;
  View padding(int left, int top, int right, int bottom) const;
  View background(Value<Color> color, int radius = 0) const;
  View border(Value<Color> color) const;

  View width(int width) const;
  View height(int height) const;
  View size(int side) const { return width(side).height(side); }
  View minHeight(int height) const;
  View maxWidth(int width) const;
  /// Takes the width that is left over.
  View fill() const;
  View fillHeight() const;
  /// Keeps its width when room is short, so that its neighbours give way.
  View rigid() const;

  /// A disabled control is dimmed and deaf, but does not lose the focus.
  View enabled(Condition condition) const;
  View help(Text tooltip) const;
  /// What a screen reader or a test calls it, where no visible text says so.
  View accessibleName(Text name) const;

  View onAppear(Action action) const;
  /// When it is removed, covered by another page, or its window closes.
  View onDisappear(Action action) const;
  /// While it is on screen.
  View every(std::chrono::milliseconds interval, Action action) const;
  /// Not for the first value.
  View onChange(Text value, Action action) const;
  /// Holds `resource` for as long as the widgets live.
  View keeping(std::shared_ptr<void> resource) const;

  // For the kit's own files.

  using Mount = std::function<std::unique_ptr<Element>(Container& parent)>;
  /// A group is any number of views, which the container around it lays out as its own.
  enum class Shape { single, group };

  View(Shape shape, Mount mount);
  std::unique_ptr<Element> mount(Container& parent) const;
  /// Applies `change` to the widget. A group gets a column around it first.
  View changed(std::function<void(Node&)> change) const;

 private:
  static View deferred(std::function<View()> build);
  View attached(std::function<void(Element&, Container& parent)> attach) const;

  Shape shape_ = Shape::group;
  std::shared_ptr<const Mount> mount_;
};

using Views = std::vector<View>;

}  // namespace klv::kit
