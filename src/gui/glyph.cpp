#include "gui/glyph.h"

#include <QAbstractButton>

#include "core/runlog.h"

namespace {
const QString GlyphPath = QStringLiteral(":/images/%1.png");
const QString MissingGlyphText = QStringLiteral("找不到按钮图片资源 %1");
}  // namespace

void InitResources() { Q_INIT_RESOURCE(korvane); }

QPixmap LoadGlyphPixmap(const QString &resourceName) {
  QPixmap pixmap(GlyphPath.arg(resourceName));
  // A missing picture is a fault of the build, not of the user's work: the
  // button just stays without an image.
  if (pixmap.isNull()) LogWarning(MissingGlyphText.arg(resourceName));
  return pixmap;
}

void LoadGlyph(QAbstractButton *button, const QString &resourceName) {
  if (!button) return;
  const QPixmap pixmap = LoadGlyphPixmap(resourceName);
  button->setIcon(QIcon(pixmap));
  if (!pixmap.isNull()) button->setIconSize(pixmap.deviceIndependentSize().toSize());
}
