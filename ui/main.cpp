#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "form.hpp"
#include "text_fields.hpp"
#include "version.hpp"
#include "window_options.hpp"

namespace {

// Where a window can be opened at all: a platform chosen by hand (such as offscreen), or an X or
// Wayland display to connect to. Empty when none is named.
std::string DisplayNamed() {
  std::string named;
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) named += std::string(named.empty() ? "" : ", ") + name + "=" + value;
  }
  return named;
}

void ReportNoDisplay(const std::string& named) {
  std::fprintf(stderr,
               "zantrel: no display could be opened%s, so the window cannot be shown.\n"
               "Run the simulation without a window with the headless runner instead: "
               "zantrel-cli run\n(or `make` then ./build/cli/zantrel-cli --help).\n",
               named.empty() ? "" : (" (" + named + ")").c_str());
  std::fflush(stderr);
}

// Qt's messages while the application object is made. A display that is named but cannot be
// reached makes Qt give up there, after notes on its plugins and a hint to reinstall that do not
// apply: only the program's own message is shown then. When Qt starts, its notes are passed on.
struct StartupMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<StartupMessage> startupMessages;
QtMessageHandler previousHandler = nullptr;

void HoldStartupMessages(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
  if (type == QtFatalMsg) {
    ReportNoDisplay(DisplayNamed());
    std::_Exit(1);
  }
  startupMessages.push_back({type, context.category ? context.category : "", message});
}

}  // namespace

int main(int argc, char** argv) {
  zantrel::WindowOptions options;
  try {
    options = zantrel::ParseWindowOptions({argv + 1, argv + argc});
  } catch (const zantrel::WindowOptionsError& error) {
    std::fprintf(stderr, "zantrel: %s\nRun 'zantrel --help' for the options.\n",
                 zantrel::studies::MessageText(error.what()).c_str());
    return 2;
  }
  if (options.Help) {
    std::fputs(zantrel::WindowUsage().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("zantrel %s\n", zantrel::Version());
    return 0;
  }

  const std::string named = DisplayNamed();
  if (named.empty()) {
    ReportNoDisplay(named);
    return 1;
  }
  // Qt reads no options of its own from this command line: it has been checked above.
  int qtArgc = 1;
  previousHandler = qInstallMessageHandler(HoldStartupMessages);
  QApplication application(qtArgc, argv);
  qInstallMessageHandler(previousHandler);
  for (const StartupMessage& message : startupMessages) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
  startupMessages.clear();

  zantrel::TForm1 form;
  form.Preselect(options.ScenarioIndex, options.RoundLimitIndex);
  if (options.Seed) form.SeedSource = [seed = *options.Seed] { return seed; };
  form.show();
  return application.exec();
}
