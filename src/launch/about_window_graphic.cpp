/*
 * Finds the resources folder, either set explicitly or searched for beside the executable. It
 * loads the about picture from that folder into a run-wide cache. Failures are not cached.
 */
#include "launch/about_window_graphic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef MARIVEL_INSTALLED_RESOURCES
#error "MARIVEL_INSTALLED_RESOURCES must give the installed resources relative to the binary"
#endif

namespace about_window_graphic {

QImage pic;

namespace {

QString& chosenFolder() {
  static QString folder;
  return folder;
}

}  // namespace

QString resourcesFolder() {
  // A null text means no folder was set, so the search runs.
  if (!chosenFolder().isNull()) return chosenFolder();
  const QDir binary(QCoreApplication::applicationDirPath());
  // The build-tree folder is tried before the installed path, and the first existing directory
  // wins.
  for (const QString& candidate : {QStringLiteral("resources"),
                                   QStringLiteral(MARIVEL_INSTALLED_RESOURCES)}) {
    if (QFileInfo(binary.filePath(candidate)).isDir()) {
      return QDir::cleanPath(binary.filePath(candidate));
    }
  }
  return {};
}

void setResourcesFolder(const QString& folder) { chosenFolder() = folder; }

QImage aboutwindowgraphic() {
  if (!pic.isNull()) return pic;
  const QString folder = resourcesFolder();
  // With no folder, returns a null image without caching it, so the next call searches again.
  if (folder.isEmpty()) return {};
  // No extension on purpose: the reader recognises the format from the contents.
  pic = QImage(QDir(folder).filePath(QStringLiteral("about-window-graphic")));
  // A failed load leaves pic null, and the next call retries.
  return pic;
}

}  // namespace about_window_graphic
