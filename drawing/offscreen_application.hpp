#pragma once

#include <QApplication>

#include <memory>

namespace zantrel {

// Qt's application object on the offscreen platform, whatever QT_QPA_PLATFORM says: a picture
// must not depend on a display, nor on whether one is there. A QApplication rather than a
// QGuiApplication, since Qt Charts draws with graphics widgets. Qt's notes about the desktop it
// runs on (such as a missing XDG_RUNTIME_DIR) concern nothing a picture depends on and are
// dropped; errors still go to stderr, prefixed with `program`.
class OffscreenApplication {
 public:
  explicit OffscreenApplication(const char* program);
  ~OffscreenApplication();
  OffscreenApplication(const OffscreenApplication&) = delete;
  OffscreenApplication& operator=(const OffscreenApplication&) = delete;

 private:
  char name_[32] = {};
  char* argv_[2] = {name_, nullptr};
  int argc_ = 1;
  std::unique_ptr<QApplication> application_;
};

}  // namespace zantrel
