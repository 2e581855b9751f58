#include "platform/gui/LayoutFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

namespace wendle::platform {
namespace {

// 8 points at 96 dots an inch, the size the layout was made for.
constexpr int kPixelSize = 11;
// The widths the layout allows: a description's first 100 characters, as the patch list
// shows them, and their width in Liberation Sans at that size.
const char* const kSample =
    "A DPNSS trunk call stops responding to commands over a DPNSS link. Reported by several "
    "customers in";
constexpr int kSampleWidth = 514;
constexpr int kSmallestPixelSize = 8;

QFont sized(const QString& family, int pixelSize) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    // Widths from the font's design, not rounded to whole pixels per letter by the
    // desktop's hinting settings; lines stay sharp.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

}  // namespace

QFont layoutFont(const QStringList& families) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : families) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            return sized(family, kPixelSize);
        }
    }
    const QString fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (int size = kPixelSize; size > kSmallestPixelSize; --size) {
        const QFont font = sized(fallback, size);
        if (QFontMetrics(font).horizontalAdvance(QString::fromLatin1(kSample)) <= kSampleWidth) {
            return font;
        }
    }
    return sized(fallback, kSmallestPixelSize);
}

QFont layoutFont() {
    // Arimo and Arial share Liberation Sans's widths.
    static const QFont font = layoutFont(
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")});
    return font;
}

void useLayoutFont(QWidget& window) { window.setFont(layoutFont()); }

}  // namespace wendle::platform
