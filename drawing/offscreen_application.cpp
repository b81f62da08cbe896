/*
 * Brings up Qt without a display: the message handler and the platform variable are set before the
 * QApplication is built, because its constructor reads the variable and may already log.
 */
#include "offscreen_application.hpp"

#include <cstring>
#include <iostream>

namespace zantrel {

namespace {

const char* messagePrefix = "zantrel";

void ReportQtErrorsOnly(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::cerr << messagePrefix << ": Qt: " << message.toStdString() << std::endl;
  }
}

}  // namespace

OffscreenApplication::OffscreenApplication(const char* program) {
  std::strncpy(name_, program, sizeof name_ - 1);
  // Kept as a pointer, so `program` must outlive Qt's messages.
  messagePrefix = program;
  qInstallMessageHandler(ReportQtErrorsOnly);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  application_ = std::make_unique<QApplication>(argc_, argv_);
}

OffscreenApplication::~OffscreenApplication() = default;

}  // namespace zantrel
