/*
 * Converts between the JSON layout format and TReportLayout, and gives the page setup and fonts in
 * Qt's terms. FromJson checks the whole document and fills the layout, stopping at the first bad
 * field with an EReportFormat thrown through Fail. ToJson writes the same fields with the same
 * name tables, so Lookup on read and NameOf on write map the same names to the same values. Load
 * and LoadFile only get the bytes and hand them to FromJson. Lengths stay in units throughout;
 * kPointsPerUnit converts them only where Qt wants points.
 */
#include "report/reportlayout.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <utility>

namespace {

const QString kFormatName = QStringLiteral("korvane-report");
constexpr int kFormatVersion = 1;

const std::pair<const char *, TBandType> kBandTypes[] = {{"reportTitle", TBandType::ReportTitle},
                                                         {"pageHeader", TBandType::PageHeader},
                                                         {"masterData", TBandType::MasterData},
                                                         {"summary", TBandType::Summary},
                                                         {"pageFooter", TBandType::PageFooter}};
const std::pair<const char *, TObjectKind> kKinds[] = {{"text", TObjectKind::Text},
                                                       {"line", TObjectKind::Line},
                                                       {"picture", TObjectKind::Picture},
                                                       {"qrcode", TObjectKind::QrCode}};
const std::pair<const char *, QPageSize::PageSizeId> kSizes[] = {{"A4", QPageSize::A4},
                                                                 {"A3", QPageSize::A3},
                                                                 {"A5", QPageSize::A5},
                                                                 {"Letter", QPageSize::Letter}};
const std::pair<const char *, Qt::Alignment> kHAligns[] = {
    {"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}};
const std::pair<const char *, Qt::Alignment> kVAligns[] = {
    {"top", Qt::AlignTop}, {"center", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}};

// Points (72 per inch) per unit (96 per inch): 0.75, so 72 points make 96 units, one inch.
constexpr qreal kPointsPerUnit = 72.0 / 96.0;

[[noreturn]] void Fail(const QString &what) {
  throw EReportFormat(QStringLiteral("报表格式错误：%1").arg(what));
}

// Name -> value through one of the tables above; where tells the field.
template <typename T, size_t N>
T Lookup(const std::pair<const char *, T> (&table)[N], const QString &name, const QString &where) {
  // Linear search; an unknown name throws and the message shows the field and the name. A missing
  // key reads as an empty string and fails the same way, unless the caller passed a default to
  // toString.
  for (const auto &[key, value] : table)
    if (name == QLatin1String(key)) return value;
  Fail(QStringLiteral("%1 \"%2\"").arg(where, name));
}

template <typename T, size_t N>
QString NameOf(const std::pair<const char *, T> (&table)[N], T value) {
  for (const auto &[key, v] : table)
    if (v == value) return QString::fromLatin1(key);
  // A value not in the table is written as the first entry's name. For example, a page size other
  // than A4, A3, A5 or Letter is saved as "A4", and an alignment with no horizontal bit as "left".
  return QString::fromLatin1(table[0].first);
}

// A missing key gives the fallback. A key that is present but not a number, null included, fails.
// The range is not checked here.
qreal Number(const QJsonObject &object, const char *key, qreal fallback) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined()) return fallback;
  if (!value.isDouble()) Fail(QStringLiteral("%1 不是数字").arg(QLatin1String(key)));
  return value.toDouble();
}

QRectF RectOf(const QJsonValue &value, const QString &where) {
  const QJsonArray a = value.toArray();
  // A value that is not an array reads as an empty array and fails here. Elements that are not
  // numbers read as 0.
  if (a.size() != 4) Fail(QStringLiteral("%1 的 rect 需要 [x, y, w, h]").arg(where));
  return QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
}

QJsonArray RectJson(const QRectF &r) { return {r.x(), r.y(), r.width(), r.height()}; }

TReportFont FontOf(const QJsonObject &json, const TReportFont &base) {
  // Starts from base, so an object's font is the layout's default font with only the given keys
  // overridden. A given "families" list replaces the base list instead of adding to it.
  TReportFont font = base;
  if (json.contains("families")) {
    font.families.clear();
    for (const QJsonValue &f : json.value("families").toArray()) font.families.append(f.toString());
  }
  font.pixelSize = Number(json, "size", font.pixelSize);
  // Zero or negative sizes are refused. A size of 0.4 passes and becomes 1 pixel in ToQFont.
  if (font.pixelSize <= 0) Fail(QStringLiteral("字号必须大于 0"));
  // toBool with a default keeps the base value when "bold" is missing or not a boolean.
  font.bold = json.value("bold").toBool(font.bold);
  return font;
}

QJsonObject FontJson(const TReportFont &font) {
  return {{"families", QJsonArray::fromStringList(font.families)},
          {"size", font.pixelSize},
          {"bold", font.bold}};
}

TFrameSides FrameOf(const QJsonObject &json) {
  TFrameSides frame;
  const QString sides = json.value("frame").toString();
  // Each letter turns on one side, and a repeated letter does no harm. An empty or missing "frame"
  // leaves every side off. Any other character fails.
  for (QChar c : sides) {
    switch (c.unicode()) {
      case 'l':
        frame.left = true;
        break;
      case 't':
        frame.top = true;
        break;
      case 'r':
        frame.right = true;
        break;
      case 'b':
        frame.bottom = true;
        break;
      default:
        Fail(QStringLiteral("frame \"%1\" 只能由 l t r b 组成").arg(sides));
    }
  }
  // Read even when no side is on; the default is 1 unit.
  frame.width = Number(json, "frameWidth", 1);
  return frame;
}

QString FrameText(const TFrameSides &frame) {
  // Always written in the order l, t, r, b, so a frame read as "rl" is saved as "lr".
  QString sides;
  if (frame.left) sides += QLatin1Char('l');
  if (frame.top) sides += QLatin1Char('t');
  if (frame.right) sides += QLatin1Char('r');
  if (frame.bottom) sides += QLatin1Char('b');
  return sides;
}

TReportObject ObjectOf(const QJsonObject &json, const TReportFont &defaultFont,
                       const QString &where) {
  TReportObject object;
  object.kind = Lookup(kKinds, json.value("type").toString(), where + QStringLiteral(" 的 type"));
  object.name = json.value("name").toString();
  // A line keeps only from, to and width. Its font, alignment and frame keep their defaults.
  if (object.kind == TObjectKind::Line) {
    const QJsonArray from = json.value("from").toArray(), to = json.value("to").toArray();
    if (from.size() != 2 || to.size() != 2) Fail(where + QStringLiteral(" 的 from/to 需要 [x, y]"));
    // Taken as two corner points, not as a box, so the rect may have a negative width or height.
    // For example, from [100,10] to [0,10] gives a width of -100. That is why the negative-size
    // check below skips lines.
    object.rect = QRectF(QPointF(from[0].toDouble(), from[1].toDouble()),
                         QPointF(to[0].toDouble(), to[1].toDouble()));
    object.lineWidth = Number(json, "width", 1);
    return object;
  }
  object.rect = RectOf(json.value("rect"), where);
  if (object.rect.width() < 0 || object.rect.height() < 0)
    Fail(where + QStringLiteral(" 的大小为负"));
  object.text = json.value("text").toString();
  object.font = FontOf(json.value("font").toObject(), defaultFont);
  // The two alignments are looked up separately and combined. For example, "right" with "top"
  // gives AlignRight|AlignTop. When missing they default to left and center.
  object.align = Lookup(kHAligns, json.value("align").toString("left"), where + " align") |
                 Lookup(kVAligns, json.value("valign").toString("center"), where + " valign");
  object.wordWrap = json.value("wrap").toBool(false);
  object.stretch = json.value("stretch").toBool(false);
  object.frame = FrameOf(json);
  if (object.kind == TObjectKind::Picture) {
    const QByteArray png = QByteArray::fromBase64(json.value("png").toString().toLatin1());
    // The base64 text must decode to a readable PNG. A missing "png" decodes to nothing and fails
    // here.
    if (!object.picture.loadFromData(png, "PNG")) Fail(where + QStringLiteral(" 的图片无法读取"));
  }
  return object;
}

QJsonObject ObjectJson(const TReportObject &object) {
  QJsonObject json{{"type", NameOf(kKinds, object.kind)}};
  // An empty name or text is left out, and FromJson reads a missing one back as empty.
  if (!object.name.isEmpty()) json.insert("name", object.name);
  if (object.kind == TObjectKind::Line) {
    json.insert("from", QJsonArray{object.rect.left(), object.rect.top()});
    json.insert("to", QJsonArray{object.rect.right(), object.rect.bottom()});
    json.insert("width", object.lineWidth);
    return json;
  }
  json.insert("rect", RectJson(object.rect));
  if (!object.text.isEmpty()) json.insert("text", object.text);
  // The font is always written in full. ToJson writes no root "font", so on reload no object
  // depends on the default font.
  json.insert("font", FontJson(object.font));
  json.insert("align", NameOf(kHAligns, object.align & Qt::AlignHorizontal_Mask));
  json.insert("valign", NameOf(kVAligns, object.align & Qt::AlignVertical_Mask));
  if (object.wordWrap) json.insert("wrap", true);
  if (object.stretch) json.insert("stretch", true);
  // The frame is written only when a side is on. A frameless object's frameWidth is therefore not
  // saved and reads back as 1.
  if (object.frame.Any()) {
    json.insert("frame", FrameText(object.frame));
    json.insert("frameWidth", object.frame.width);
  }
  if (object.kind == TObjectKind::Picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded again as PNG, so the bytes need not match the ones that were read.
    object.picture.save(&buffer, "PNG");
    json.insert("png", QString::fromLatin1(png.toBase64()));
  }
  return json;
}

}  // namespace

QFont TReportFont::ToQFont() const {
  QFont font;
  font.setFamilies(families);
  // Rounded to whole pixels and at least 1, since QFont takes an integer pixel size. For example,
  // 12.6 becomes 13 and 0.4 becomes 1.
  font.setPixelSize(qMax(1, qRound(pixelSize)));
  font.setBold(bold);
  // Metrics must not depend on the device's hinting, so a page measured
  // once lays out the same on screen, printer and PDF.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

TReportObject *TReportBand::FindObject(const QString &name) {
  // The first object with the name wins. An empty name matches the first unnamed object.
  for (TReportObject &object : objects)
    if (object.name == name) return &object;
  return nullptr;
}

QSizeF TPageSetup::SizeUnits() const {
  // QPageSize gives the portrait size in points, which is divided by 0.75. For example, Letter at
  // 612 × 792 points gives 816 × 1056 units, and landscape swaps this to 1056 × 816.
  const QSizeF points = QPageSize(size).size(QPageSize::Point);
  const QSizeF units = points / kPointsPerUnit;
  return orientation == QPageLayout::Landscape ? units.transposed() : units;
}

QPageLayout TPageSetup::PageLayout() const {
  // Margins are converted from units to points. For example, the default 38 units becomes 28.5
  // points.
  return QPageLayout(QPageSize(size), orientation, margins * kPointsPerUnit, QPageLayout::Point);
}

TReportLayout TReportLayout::FromJson(const QByteArray &json) {
  QJsonParseError error{};
  // A parse error fails with Qt's message and the byte offset. A document whose root is an array
  // has an empty object(), so it fails on the format check instead.
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError)
    Fail(QStringLiteral("%1（位置 %2）").arg(error.errorString()).arg(error.offset));
  const QJsonObject root = document.object();
  // The version must equal kFormatVersion exactly. A missing version reads as 0 and is refused.
  if (root.value("format").toString() != kFormatName) Fail(QStringLiteral("不是报表布局"));
  if (root.value("version").toInt() != kFormatVersion)
    Fail(QStringLiteral("版本 %1").arg(root.value("version").toInt()));

  TReportLayout layout;
  const QJsonObject page = root.value("page").toObject();
  layout.page.size = Lookup(kSizes, page.value("size").toString("A4"), QStringLiteral("纸张"));
  // Any orientation other than "landscape", a misspelt one included, is taken as portrait without
  // failing.
  layout.page.orientation = page.value("orientation").toString("portrait") == "landscape"
                                ? QPageLayout::Landscape
                                : QPageLayout::Portrait;
  const QJsonObject margins = page.value("margins").toObject();
  layout.page.margins = QMarginsF(Number(margins, "left", 38), Number(margins, "top", 38),
                                  Number(margins, "right", 38), Number(margins, "bottom", 38));

  // The root "font" is the base for every object's font. When it is missing, the TReportFont
  // defaults apply.
  const TReportFont defaultFont = FontOf(root.value("font").toObject(), TReportFont{});
  int bandNo = 0;
  for (const QJsonValue &bandValue : root.value("bands").toArray()) {
    const QJsonObject bandJson = bandValue.toObject();
    // Bands are counted from 1 only for the error messages. They are kept in file order, and
    // repeated band types are allowed.
    const QString where = QStringLiteral("第%1个区").arg(++bandNo);
    TReportBand band;
    band.type =
        Lookup(kBandTypes, bandJson.value("type").toString(), where + QStringLiteral(" 的 type"));
    band.height = Number(bandJson, "height", 0);
    if (band.height < 0) Fail(where + QStringLiteral(" 的高度为负"));
    int objectNo = 0;
    for (const QJsonValue &objectValue : bandJson.value("objects").toArray())
      band.objects.push_back(ObjectOf(objectValue.toObject(), defaultFont,
                                      where + QStringLiteral("第%1个对象").arg(++objectNo)));
    layout.bands.push_back(std::move(band));
  }
  return layout;
}

TReportLayout TReportLayout::Load(QIODevice &device) {
  // The device is opened read-only only when it is not open yet. An already open device is read
  // from its current position to the end.
  if (!device.isOpen() && !device.open(QIODevice::ReadOnly)) Fail(device.errorString());
  return FromJson(device.readAll());
}

TReportLayout TReportLayout::LoadFile(const QString &fileName) {
  QFile file(fileName);
  // The file name goes into the message. Load then finds the file already open.
  if (!file.open(QIODevice::ReadOnly))
    Fail(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
  return Load(file);
}

QByteArray TReportLayout::ToJson() const {
  QJsonArray bandList;
  for (const TReportBand &band : bands) {
    QJsonArray objectList;
    for (const TReportObject &object : band.objects) objectList.append(ObjectJson(object));
    bandList.append(QJsonObject{
        {"type", NameOf(kBandTypes, band.type)}, {"height", band.height}, {"objects", objectList}});
  }
  // The page font is not written; each object carries its own font, written by ObjectJson.
  const QJsonObject root{
      {"format", kFormatName},
      {"version", kFormatVersion},
      {"page", QJsonObject{{"size", NameOf(kSizes, page.size)},
                           {"orientation",
                            page.orientation == QPageLayout::Landscape ? "landscape" : "portrait"},
                           {"margins", QJsonObject{{"left", page.margins.left()},
                                                   {"top", page.margins.top()},
                                                   {"right", page.margins.right()},
                                                   {"bottom", page.margins.bottom()}}}}},
      {"bands", bandList}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// What device.write returns is not checked.
void TReportLayout::Save(QIODevice &device) const { device.write(ToJson()); }

TReportBand *TReportLayout::Band(TBandType type) {
  for (TReportBand &band : bands)
    if (band.type == type) return &band;
  return nullptr;
}

const TReportBand *TReportLayout::Band(TBandType type) const {
  // The non-const search is reused. It only reads, so casting away const changes nothing.
  return const_cast<TReportLayout *>(this)->Band(type);
}

TReportObject *TReportLayout::FindObject(const QString &name) {
  // Bands are searched in order, and the first match in the first band that has one is returned.
  for (TReportBand &band : bands)
    if (TReportObject *object = band.FindObject(name)) return object;
  return nullptr;
}
