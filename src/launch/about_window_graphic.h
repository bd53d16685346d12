#pragma once

#include <QImage>
#include <QString>

// The picture of the help and about window, the file "about-window-graphic" of the resources
// folder, loaded once per run.
namespace about_window_graphic {

// Empty until a load succeeds, then kept for the rest of the run by every window instance.
extern QImage pic;

// The cached picture, or a load of it; a null image when the folder, the file or its
// contents are missing, and then the next call tries again.
QImage aboutwindowgraphic();

// Beside the executable in the build tree ("resources"), share/marivel when installed; an
// empty text when neither exists.
QString resourcesFolder();

// Points the loader at another folder (a null text restores the search), so tests need
// not touch the folders of the build tree.
void setResourcesFolder(const QString& folder);

}  // namespace about_window_graphic
