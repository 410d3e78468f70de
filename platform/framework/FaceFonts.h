#pragma once
// Fonts by the face names the program's files and defaults store ("Arial",
// "MS Sans Serif", "Courier New", "Times New Roman", ...). Those faces are
// rarely installed here, and what stands in for them sets every width the
// grids and the printed pages lay out, so the stand-ins are named in a fixed
// order instead of being left to whatever the font configuration finds: the
// face itself, its metric-compatible twin (the Liberation family the setup
// installs, or its Croscore equal), then DejaVu, which every machine has.

#include <QFont>
#include <QString>
#include <QStringList>

namespace qs::fw {

// The families to ask for, in order, for a stored face (an empty face is a
// sans-serif one).
QStringList FaceFamilies(const QString& face);

// A font of that face at the given size in points (none: Qt's default size).
QFont FaceFont(const QString& face, double points = 0.0);

}  // namespace qs::fw
