#include "FaceFonts.h"

namespace qs::fw {

namespace {

enum class Kind { Sans, Serif, Mono };

Kind KindOf(const QString& face) {
    // Any name found in neither list counts as sans, and so does the empty face.
    const QString f = face.trimmed().toLower();
    static const char* const serif[] = {"times new roman", "times", "ms serif", "georgia", "serif", "liberation serif",
                                        "tinos", "dejavu serif"};
    static const char* const mono[] = {"courier new", "courier", "lucida console", "consolas", "fixedsys", "terminal",
                                       "monospace", "liberation mono", "cousine", "dejavu sans mono"};
    for (const char* name : serif)
        if (f == QLatin1String(name)) return Kind::Serif;
    for (const char* name : mono)
        if (f == QLatin1String(name)) return Kind::Mono;
    return Kind::Sans;
}

}  // namespace

QStringList FaceFamilies(const QString& face) {
    QStringList families;
    const QString trimmed = face.trimmed();
    if (!trimmed.isEmpty()) families << trimmed;
    switch (KindOf(trimmed)) {
    case Kind::Serif:
        families << QStringLiteral("Liberation Serif") << QStringLiteral("Tinos") << QStringLiteral("DejaVu Serif");
        break;
    case Kind::Mono:
        families << QStringLiteral("Liberation Mono") << QStringLiteral("Cousine") << QStringLiteral("DejaVu Sans Mono");
        break;
    case Kind::Sans:
        families << QStringLiteral("Liberation Sans") << QStringLiteral("Arimo") << QStringLiteral("DejaVu Sans");
        break;
    }
    families.removeDuplicates();
    return families;
}

QFont FaceFont(const QString& face, double points) {
    QFont font;
    font.setFamilies(FaceFamilies(face));
    font.setStyleHint(KindOf(face) == Kind::Mono    ? QFont::Monospace
                      : KindOf(face) == Kind::Serif ? QFont::Serif
                                                    : QFont::SansSerif);
    if (points > 0.0) font.setPointSizeF(points);
    return font;
}

}  // namespace qs::fw
