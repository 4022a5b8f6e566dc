/*
 * Opens and closes a view as a window, and renders one to an image. The host with its widgets is
 * made on opening and destroyed some time after closing, while the content, size and shortcuts
 * stay in the Window for the next opening.
 */
#include "apps/desktop/kit/window.h"

#include <QImage>
#include <QShortcut>

#include "apps/desktop/kit/host.h"

namespace klv::kit {

Window::Window(View content, WindowOptions options)
    : content_(std::move(content)), options_(std::move(options)), closed_(std::make_unique<Reaction>([this] {
        // The window may have been opened again before this runs, and then the host must stay.
        if (!isOpen()) host_.reset();
      })) {
  addShortcut("Ctrl+W", [this] { close(); });
}

// Defined here because the header only declares Host and Reaction, and deleting them needs the
// full types.
Window::~Window() = default;

void Window::open() {
  if (!host_) {
    host_ = std::make_unique<Host>(content_, options_.width, options_.height);
    if (options_.height) host_->setMinimumSize(options_.minimum);
    host_->bind(options_.title, [this](const QString& title) { host_->setWindowTitle(title); });
    host_->closed = [this] {
      options_.width = host_->width();
      if (options_.height) options_.height = host_->height();
      // The host is still handling its own closing here, so its destruction has to wait.
      closed_->scheduleWhenIdle();
    };
    // Shortcuts are attached as the host is made, so one added later counts from the next new
    // host.
    for (const auto& [keys, action] : shortcuts_) new QShortcut(QKeySequence(keys), host_.get(), action);
  }
  host_->setWindowState(host_->windowState() & ~Qt::WindowMinimized);
  host_->show();
  host_->raise();
  host_->activateWindow();
}

void Window::close() {
  if (host_) host_->close();
}

bool Window::isOpen() const { return host_ && host_->isVisible(); }

void Window::addShortcut(const QString& keys, Action action) {
  shortcuts_.emplace_back(keys, std::move(action));
}

QWidget& Window::widget() const { return *host_; }

QImage render(const View& content, int width, std::optional<int> height, Appearance look, double scale) {
  const Appearance before = appearance().value();
  appearance() = look;
  Host host(content, width, height);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.show();
  // Pending reactions have to run before the picture is taken, and the look is put back only after
  // it.
  finishReactions();
  QImage image(host.size() * scale, QImage::Format_RGB32);
  image.setDevicePixelRatio(scale);
  host.render(&image);
  appearance() = before;
  return image;
}

}  // namespace klv::kit
