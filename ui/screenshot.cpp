// Opens the window, makes one run with a fixed seed and saves what the screen shows of the
// window as a PNG: the picture of the window's page of the documentation.
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "form.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  zantrel::TForm1 form;
  form.SeedSource = [] { return std::uint64_t{20261215}; };
  form.show();
  int status = 1;
  QTimer::singleShot(300, &form, [&] {
    form.BitBtn1->click();
    QApplication::processEvents();
    const QRect frame = form.frameGeometry();
    const QPixmap shot =
        form.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    status = shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    if (status != 0) std::fprintf(stderr, "could not write %s\n", argv[1]);
    form.BitBtn2->click();
  });
  application.exec();
  return status;
}
