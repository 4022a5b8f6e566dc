#pragma once

#include <QProperty>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/Task>

namespace klv::kit {

/// What a view shows: a constant, a property, or a function. A function is asked again whenever a property
/// that it read has changed, so it must have no effects.
template <class T>
class Value {
 public:
  Value() = default;

  template <class U = T>
    requires(!std::invocable<const U&> && std::convertible_to<const U&, T>)
  Value(const U& constant) : constant_(constant) {}

  template <class Read>
    requires std::is_invocable_r_v<T, const Read&>
  Value(Read read) : read_(std::move(read)) {}

  Value(const QProperty<T>& property) : read_([&property] { return property.value(); }) {}

  /// As a condition: whether there is something. As a text: that text, or none.
  template <class U>
    requires(std::same_as<T, bool> || std::same_as<T, U>)
  Value(const QProperty<std::optional<U>>& property)
      : read_([&property] {
          if constexpr (std::same_as<T, bool>) {
            return property.value().has_value();
          } else {
            return property.value().value_or(T{});
          }
        }) {}

  T operator()() const { return read_ ? read_() : constant_; }
  bool isConstant() const { return !read_; }

  Value operator!() const
    requires std::same_as<T, bool>
  {
    return [*this] { return !(*this)(); };
  }

 private:
  T constant_{};
  std::function<T()> read_;
};

using Text = Value<QString>;
using Condition = Value<bool>;

/// A value that somebody else keeps current. Copies share it, so lambdas take it by value.
template <class T>
class Live {
 public:
  explicit Live(T initial) : property_(std::make_shared<QProperty<T>>(std::move(initial))) {}

  decltype(auto) operator()() const { return property_->value(); }
  const T* operator->() const { return &property_->value(); }

  /// One member or derived value, as in `text(user[&User::name])`.
  template <class Member>
  auto operator[](Member member) const {
    return [self = *this, member] { return std::invoke(member, self()); };
  }

 protected:
  std::shared_ptr<QProperty<T>> property_;
};

/// A view's own state, such as what is typed into a field.
template <class T>
class State : public Live<T> {
 public:
  explicit State(T initial = {}) : Live<T>(std::move(initial)) {}

  void set(T value) const { this->property_->setValue(std::move(value)); }

  void edit(std::invocable<T&> auto change) const {
    T value = (*this)();
    change(value);
    set(std::move(value));
  }
};

/// What a control shows and changes. It shows only what `get` gives, so `set` may refuse.
template <class T>
struct Binding {
  Binding(Value<T> read, std::function<void(T)> write) : get(std::move(read)), set(std::move(write)) {}
  Binding(State<T> state) : get(state), set([state](T value) { state.set(std::move(value)); }) {}
  Binding(QProperty<T>& property)
      : get(property), set([&property](T value) { property.setValue(std::move(value)); }) {}

  Value<T> get;
  std::function<void(T)> set;
};

/// One member of a state that holds a whole form.
template <class Form, class T>
Binding<T> field(State<Form> form, T Form::* member) {
  return {form[member],
          [=](T value) { form.edit([&](Form& edited) { edited.*member = std::move(value); }); }};
}

/// What a control does. It may be a coroutine: its captures then live until it ends, though the view may go.
class Action {
 public:
  Action() = default;

  template <std::invocable Run>
  Action(Run run) {
    if constexpr (requires { typename std::invoke_result_t<Run>::promise_type; }) {
      run_ = [run] { finish(run); };
    } else {
      run_ = std::move(run);
    }
  }

  void operator()() const {
    if (run_) run_();
  }
  explicit operator bool() const { return static_cast<bool>(run_); }

 private:
  template <class Run>
  static QCoro::Task<> finish(Run run) {
    co_await run();
  }

  std::function<void()> run_;
};

}  // namespace klv::kit
