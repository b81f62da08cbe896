#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "form.hpp"

namespace {

constexpr const char* NoDisplay =
    "zantrel: no display could be opened, so the window cannot be shown.\n"
    "Run the simulation without a window with the headless runner instead: zantrel-cli run\n"
    "(or `make` then ./build/cli/zantrel-cli --help).\n";

// Whether a window can be opened at all: a platform chosen by hand (such as offscreen), or an X
// or Wayland display to connect to.
bool DisplayNamed() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

QtMessageHandler previousHandler = nullptr;

// A display that is named but cannot be reached makes Qt give up while the application object
// is made; say what to do instead of leaving a bare abort.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n%s", qPrintable(message), NoDisplay);
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  if (!DisplayNamed()) {
    std::fputs(NoDisplay, stderr);
    return 1;
  }
  previousHandler = qInstallMessageHandler(StartupMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(previousHandler);

  zantrel::TForm1 form;
  form.show();
  return application.exec();
}
