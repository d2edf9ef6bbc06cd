// screen-grab: saves a rectangle of the X screen as PNG. The screenshot script finds a window's
// rectangle with xdotool and grabs it from the real X server, so the pictures show what a user sees.
//
//   screen-grab OUT.png X Y WIDTH HEIGHT

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: screen-grab OUT.png X Y WIDTH HEIGHT\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fprintf(stderr, "screen-grab: no screen\n");
    return 1;
  }
  const QPixmap picture =
      screen->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "screen-grab: cannot save %s\n", argv[1]);
    return 1;
  }
  return 0;
}
