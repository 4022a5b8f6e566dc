#pragma once

#include "apps/desktop/kit/view.h"

namespace klv::kit {

struct FieldStyle {
  bool masked = false;
  Align align = Align::start;
  /// On Return.
  Action submit;
};

/// One line. It fills the width unless it is given one, and takes the font around it.
View textField(Binding<QString> content, Text placeholder = {}, FieldStyle style = {});

View textEditor(Binding<QString> content, int height);

}  // namespace klv::kit
