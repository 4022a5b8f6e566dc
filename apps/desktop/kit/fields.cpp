/*
 * Wraps Qt's line and text editors in the kit's own frame. `Field` draws the background and focus
 * ring, styles the editor and passes focus on to it, while its two subclasses connect the editor's
 * text with a binding in both directions. Each direction has to avoid answering the other, or the
 * cursor would jump while someone types.
 */
#include "apps/desktop/kit/fields.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

#include "apps/desktop/kit/node.h"

namespace klv::kit {
namespace {

/// Our frame around one of Qt's editors.
template <class Editor>
class Field : public Node {
 public:
  explicit Field(Container* parent) : Node(parent), editor_(this) {
    attributes.radius = 7;
    attributes.background = {0xFFFBFBFC, 0xFF1B1C21};
    attributes.border = Color::outline;
    // The frame draws the focus ring but the editor gets the focus, so its events have to be
    // watched.
    editor_.installEventFilter(this);
    setFocusProxy(&editor_);
    setCursor(Qt::IBeamCursor);
  }
  /// The editor reports its loss of focus while it goes, when nothing here should hear it.
  ~Field() override { editor_.removeEventFilter(this); }

  QWidget* tabStop() override { return &editor_; }

  void restyle() override {
    QPalette colors = editor_.palette();
    // Transparent, so that the frame's own background shows through.
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, (isActive() ? Color::primary : Color::secondary).resolved());
    colors.setColor(QPalette::PlaceholderText, Color::tertiary.resolved());
    editor_.setPalette(colors);
    editor_.setFont(inheritedFont().resolved());
    // An inactive field is read-only rather than disabled.
    editor_.setReadOnly(!isActive());
    editor_.setAccessibleName(labelledName());
    update();
  }

 protected:
  Editor editor_;

 private:
  Flex contentFlex() override { return {.fills = true}; }
  int contentWidth() override { return 140; }
  // This is the height up to which a card gives a row its minimum height, so a form's fields keep
  // to one line's band.
  int contentHeight(int) override { return 28; }

  void arrange(const QRect& content) override {
    editor_.setGeometry(content.adjusted(6, 2, -6, -2));
    restyle();
  }

  void showEvent(QShowEvent*) override { restyle(); }
  // Catches clicks on the rim that `arrange` leaves around the editor, 6 pixels at the sides and 2
  // above and below.
  void mousePressEvent(QMouseEvent*) override { editor_.setFocus(Qt::MouseFocusReason); }

  void paint(QPainter& painter, const QRect&) override {
    if (!editor_.hasFocus()) return;
    paintPlate(painter, rect(), attributes.radius, {}, klvAccent);
    // The inner ring is inset by one pixel and has a radius smaller by one, so both curves stay
    // parallel.
    paintPlate(painter, rect().adjusted(1, 1, -1, -1), attributes.radius - 1, {}, klvAccent.opacity(0.35));
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
    // The event goes on to the editor. The repaint is only scheduled here, and `paint` asks for
    // the focus when it runs.
    return false;
  }
};

class LineField final : public Field<QLineEdit> {
 public:
  LineField(Container* parent, const Binding<QString>& content, const Text& placeholder,
            const FieldStyle& style)
      : Field(parent) {
    editor_.setFrame(false);
    if (style.masked) editor_.setEchoMode(QLineEdit::Password);
    if (style.align == Align::end) editor_.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bind(placeholder, [this](const QString& now) { editor_.setPlaceholderText(now); });
    bind(content.get, [this](const QString& now) {
      // What the user types comes back through the binding. Setting the same text again would move
      // the cursor to the end.
      if (now == editor_.text()) return;
      editor_.setText(now);
      // Shows the beginning of a text that is too long, unless someone is working in the field.
      if (!editor_.hasFocus()) editor_.setCursorPosition(0);
    });
    // textEdited reports only the user's edits, so the setText above is not sent back.
    connect(&editor_, &QLineEdit::textEdited, this, content.set);
    connect(&editor_, &QLineEdit::returnPressed, this, [this, submit = style.submit] {
      if (isActive()) submit();
    });
  }
};

class TextArea final : public Field<QPlainTextEdit> {
 public:
  TextArea(Container* parent, const Binding<QString>& content) : Field(parent) {
    editor_.setFrameShape(QFrame::NoFrame);
    // Tab leaves the editor instead of inserting a tab character.
    editor_.setTabChangesFocus(true);
    editor_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bind(content.get, [this](const QString& now) {
      // textChanged also fires for setPlainText, so this comparison ends the circle. It also keeps
      // the cursor and the undo history, which setPlainText would reset.
      if (now != editor_.toPlainText()) editor_.setPlainText(now);
    });
    connect(&editor_, &QPlainTextEdit::textChanged, this,
            [this, content] { content.set(editor_.toPlainText()); });
  }
  // The editor belongs to the base class and outlives this part, so its signals are cut off before
  // the rest is torn down.
  ~TextArea() override { editor_.disconnect(this); }
};

}  // namespace

View textField(Binding<QString> content, Text placeholder, FieldStyle style) {
  return viewOf<LineField>(std::move(content), std::move(placeholder), std::move(style));
}

View textEditor(Binding<QString> content, int height) {
  return viewOf<TextArea>(std::move(content)).height(height);
}

}  // namespace klv::kit
