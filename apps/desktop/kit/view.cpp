/*
 * Turns view descriptions into widgets. A View holds a shared mount function, and a modifier wraps
 * it in a new one that mounts the inner view first and then works on the resulting element.
 * Modifiers therefore take effect in the order they were called, and anew at each mounting. Plain
 * attributes are set once, bound ones follow their value, and the lifetime modifiers hang an
 * observer on the container.
 */
#include "apps/desktop/kit/view.h"

#include "apps/desktop/kit/layout.h"
#include "apps/desktop/kit/node.h"
#include "apps/desktop/support/clock.h"

namespace klv::kit {
namespace {

/// Tells when a widget comes and goes. A window that is only minimised has not gone.
class Presence final : public QObject {
 public:
  Presence(QWidget& widget, std::function<void(bool)> changed) : changed_(std::move(changed)) {
    widget.installEventFilter(this);
    set(widget.isVisible());
  }
  // Destruction counts as going away, so what began on appearing also ends when the view is
  // removed while still shown.
  ~Presence() override { set(false); }

 private:
  bool eventFilter(QObject*, QEvent* event) override {
    const bool shown = event->type() == QEvent::Show;
    // Spontaneous events come from the window system, as when a window is minimised or restored,
    // and do not count.
    if ((shown || event->type() == QEvent::Hide) && !event->spontaneous()) set(shown);
    return false;
  }

  void set(bool present) {
    // Reports changes only. As it starts out absent, a widget that is hidden at first causes no
    // call.
    if (std::exchange(present_, present) != present) changed_(present);
  }

  std::function<void(bool)> changed_;
  bool present_ = false;
};

/// A view is present with its container, so that one which is blank for now can still load what it will show.
auto onPresence(std::function<void(bool)> changed) {
  return [changed = std::move(changed)](Element& element, Container& parent) {
    // Each mounting gets its own copy of the callback, so state kept inside it, such as a timer,
    // is not shared between two mountings of one view.
    element.keep(std::make_shared<Presence>(parent, changed));
  };
}

template <class T, class Field>
auto assigning(Field Attributes::* field, T value) {
  return [=](Node& node) { node.attributes.*field = value; };
}

template <class T, class Field>
auto binding(Field Attributes::* field, Value<T> value) {
  // The node owns the binding, which is why capturing it by reference holds. While it is hidden
  // the value is only stored, without restyling.
  return [=](Node& node) {
    node.bind(value, [&node, field](const T& now) {
      node.attributes.*field = now;
      if (node.isVisible()) node.restyle();
    });
  };
}

}  // namespace

View::View(Shape shape, Mount mount) : shape_(shape), mount_(std::make_shared<Mount>(std::move(mount))) {}

View View::deferred(std::function<View()> build) {
  // What the build function returns is unknown until it runs, at each mounting, so the shape must
  // be the general one, a group.
  return {Shape::group, [build = std::move(build)](Container& parent) { return build().mount(parent); }};
}

std::unique_ptr<Element> View::mount(Container& parent) const {
  // A default-made View has no mount function and becomes an empty group.
  return mount_ ? (*mount_)(parent) : std::make_unique<Group>(parent, Views{});
}

View View::attached(std::function<void(Element&, Container&)> attach) const {
  return {shape_, [inner = *this, attach = std::move(attach)](Container& parent) {
            // The inner view comes first, so of two calls that set the same attribute the later
            // one wins.
            auto element = inner.mount(parent);
            attach(*element, parent);
            return element;
          }};
}

View View::changed(std::function<void(Node&)> change) const {
  // A group has no single node to change, so a column gives it one; that also makes the cast below
  // valid.
  const View single = shape_ == Shape::single ? *this : column({*this});
  return single.attached(
      [change = std::move(change)](Element& element, Container&) { change(static_cast<Node&>(element)); });
}

View View::font(Font font) const { return changed(assigning(&Attributes::font, font)); }
View View::color(Value<Color> color) const { return changed(binding(&Attributes::color, color)); }

View View::padding(int horizontal, int vertical) const {
  return padding(horizontal, vertical, horizontal, vertical);
}

View View::padding(int left, int top, int right, int bottom) const {
  // Padding adds up rather than replaces: padding(6, 2) followed by padding(4, 4) gives 10 and 6.
  return changed([=](Node& node) { node.attributes.padding += QMargins(left, top, right, bottom); });
}

View View::background(Value<Color> color, int radius) const {
  return changed(assigning(&Attributes::radius, radius)).changed(binding(&Attributes::background, color));
}

View View::border(Value<Color> color) const { return changed(binding(&Attributes::border, color)); }
View View::width(int width) const { return changed(assigning(&Attributes::width, width)); }
View View::height(int height) const { return changed(assigning(&Attributes::height, height)); }
View View::minHeight(int height) const { return changed(assigning(&Attributes::minHeight, height)); }
View View::maxWidth(int width) const { return changed(assigning(&Attributes::maxWidth, width)); }
View View::fill() const { return changed(assigning(&Attributes::fills, true)); }
View View::fillHeight() const { return changed(assigning(&Attributes::fillsHeight, true)); }
View View::rigid() const { return changed(assigning(&Attributes::rigid, true)); }
View View::enabled(Condition condition) const { return changed(binding(&Attributes::enabled, condition)); }
View View::help(Text tooltip) const { return changed(binding(&Attributes::help, tooltip)); }
View View::accessibleName(Text name) const { return changed(binding(&Attributes::name, name)); }

View View::onAppear(Action action) const {
  return attached(onPresence([action](bool present) {
    // Runs at each return to the screen, not just the first time.
    if (present) action();
  }));
}

View View::onDisappear(Action action) const {
  return attached(onPresence([action](bool present) {
    if (!present) action();
  }));
}

View View::every(std::chrono::milliseconds interval, Action action) const {
  return attached(onPresence([=, timer = std::shared_ptr<Clock::Alarm>()](bool present) mutable {
    // The alarm is held only while the container is present. Each new appearance asks for a fresh
    // one, so the interval starts over.
    timer = present ? systemClock().every(interval, action) : nullptr;
  }));
}

View View::onChange(Text value, Action action) const {
  return attached([=](Element& element, Container&) {
    element.bind(value, [action, first = true](const QString&) mutable {
      // The binding delivers the current value at once, and the flag swallows that first call.
      if (!std::exchange(first, false)) action();
    });
  });
}

View View::keeping(std::shared_ptr<void> resource) const {
  // The description holds the resource as well, so it is released only when both the widgets and
  // every copy of the view are gone.
  return attached([resource](Element& element, Container&) { element.keep(resource); });
}

}  // namespace klv::kit
