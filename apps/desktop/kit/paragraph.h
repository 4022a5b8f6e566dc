#pragma once

#include <QTextLayout>
#include <memory>

#include "apps/desktop/kit/view.h"

namespace klv::kit {

/// A plain text and how it is to be set.
struct Paragraph {
  struct Span {
    int start;
    int length;
    Font font;
  };

  QString text;
  std::vector<Span> spans;
  /// 0 for any number.
  int maxLines = 0;
  Qt::TextElideMode elision = Qt::ElideRight;
  Align align = Align::start;

  /// Takes the marks for bold and code out of `marked`, and makes spans of them.
  void setMarked(const QString& marked, Font base);

  /// The lines for `width`, each as high as the font's `lineHeight`.
  std::unique_ptr<QTextLayout> layOut(Font font, int width) const;
};

}  // namespace klv::kit
