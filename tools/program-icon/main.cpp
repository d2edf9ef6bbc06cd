// program-icon FOLDER SIZE...: renders the program's own icon (ProgramPicture) as FOLDER/<n>x<n>/apps/
// quillon.png for every size, the PNG sizes of the desktop entry. Each file is written beside its place
// and renamed, so an interrupted build never leaves half a picture.
#include "Pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: program-icon FOLDER SIZE...\n");
    return 2;
  }
  // No screen is needed to paint into an image.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QIcon icon = ProgramPicture();
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || size < 8 || size > 1024) {
      std::fprintf(stderr, "program-icon: \"%s\" is not a size from 8 to 1024\n", argv[i]);
      return 2;
    }
    QImage image(static_cast<int>(size), static_cast<int>(size), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      icon.paint(&painter, image.rect());
    }
    const QString place = folder + QStringLiteral("/%1x%1/apps").arg(size);
    const QString file = place + QStringLiteral("/quillon.png");
    const QString temporary = file + QStringLiteral(".tmp");
    if (!QDir().mkpath(place) || !image.save(temporary, "PNG") ||
        (QFile::exists(file) && !QFile::remove(file)) || !QFile::rename(temporary, file)) {
      std::fprintf(stderr, "program-icon: cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
