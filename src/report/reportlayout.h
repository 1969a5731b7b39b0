#pragma once
// TReportLayout: a band report layout as read from and written to our JSON
// layout files (docs/report-format.md). Every length is in report units of
// 1/96 inch (one CSS pixel), so a 13 px font is 13 units high. Object
// positions are relative to their band's top left corner.
#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

#include "data/sqlerror.h"

class QFont;
class QIODevice;

// A layout that cannot be read (not JSON, wrong format name, bad field).
class EReportFormat : public EKorvaneError {
 public:
  using EKorvaneError::EKorvaneError;
};

enum class TBandType { ReportTitle, PageHeader, MasterData, Summary, PageFooter };

struct TFrameSides {
  bool left = false;
  bool top = false;
  bool right = false;
  bool bottom = false;
  qreal width = 1;  // units

  bool Any() const { return left || top || right || bottom; }
  bool operator==(const TFrameSides &) const = default;
};

struct TReportFont {
  QStringList families;  // the first one installed is used
  qreal pixelSize = 13;
  bool bold = false;

  QFont ToQFont() const;
};

enum class TObjectKind { Text, Line, Picture, QrCode };

struct TReportObject {
  TObjectKind kind = TObjectKind::Text;
  QString name;
  // Text, picture, QR code: the box. Line: from topLeft to bottomRight.
  QRectF rect;
  QString text;  // literal text with [variable] placeholders (text and QR code)
  TReportFont font;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  bool wordWrap = false;
  // Grows (never shrinks) to the band's height, so the cells of a table row
  // keep one bottom line when one of them wraps onto more lines.
  bool stretch = false;
  TFrameSides frame;
  qreal lineWidth = 1;  // lines
  QImage picture;
};

struct TReportBand {
  TBandType type = TBandType::MasterData;
  qreal height = 0;
  std::vector<TReportObject> objects;

  TReportObject *FindObject(const QString &name);
};

struct TPageSetup {
  QPageSize::PageSizeId size = QPageSize::A4;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QMarginsF margins{38, 38, 38, 38};  // units

  QSizeF SizeUnits() const;  // the whole sheet, oriented
  // The same page for a printer or a PDF writer (margins in points).
  QPageLayout PageLayout() const;
};

class TReportLayout {
 public:
  TPageSetup page;
  std::vector<TReportBand> bands;

  // Throws EReportFormat with a readable reason.
  static TReportLayout FromJson(const QByteArray &json);
  static TReportLayout Load(QIODevice &device);
  static TReportLayout LoadFile(const QString &fileName);
  QByteArray ToJson() const;
  void Save(QIODevice &device) const;

  // The first band of a type, or null.
  TReportBand *Band(TBandType type);
  const TReportBand *Band(TBandType type) const;
  // The first object of that name in any band, or null.
  TReportObject *FindObject(const QString &name);
};
