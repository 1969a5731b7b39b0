/*
 * Runs the dialog that builds a tube flag from a colour and a shape, with an optional second
 * colour and shape. It shows an animated tube-top picture, the yarns already using the label, and
 * the flags still free. Four rows of TPatternPanel are built. A click selects one panel per row in
 * m_selected, then refreshes the free-flag line and the example. The flag text is the colour's
 * caption followed by the shape's hint, with "+" joining the two patterns, and SetFlagText turns
 * such a text back into panel clicks. Frame 0 of the picture is the tube top with its glyphs, and
 * other frames are rotations of it, rendered on demand by the timer and marked in m_rendered.
 */
#include "ui/flags/nylontubeflagmaker.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "cards/techcard.h"
#include "cards/techcards.h"
#include "core/messagebox.h"
#include "gui/glyph.h"
#include "ui/flags/patternpanel.h"
#include "ui/flags/shopfont.h"

namespace {
const QString kTitle = QStringLiteral("选择铝管标识");
const QString kTubeTop = QStringLiteral("NYLON_TUBE_TOP");
const QString kConflictRefused = QStringLiteral("所选标识有冲突，请选择其它标识");
const QString kPlus = QStringLiteral("+");
const QString kNoFlag = QStringLiteral("无");
// The animation shows one frame every 300 ms.
constexpr int kTickMs = 300;
constexpr int kPictureSize = 192;
constexpr double kGlyphCentre = 0.8;  // of the picture height

struct TColourChoice {
  const char *name;
  QColor colour;
  QColor text;  // invalid: the default text colour
  // A panel that is not offered is still built but hidden, and FillUnusedFlags skips hidden
  // panels.
  bool offered;
};
const TColourChoice kColours[] = {
    {"白", QColor(255, 255, 255), QColor(), true},
    {"红", QColor(255, 0, 0), QColor(), true},
    {"橙", QColor(255, 128, 0), QColor(), true},
    {"黄", QColor(255, 255, 0), QColor(), true},
    {"绿", QColor(0, 128, 0), QColor(0, 255, 255), true},
    {"蓝", QColor(0, 0, 255), QColor(255, 128, 255), true},
    {"紫", QColor(128, 0, 128), QColor(0, 255, 128), true},
    {"黑", QColor(0, 0, 0), QColor(192, 192, 192), false},  // never offered
};

struct TShapeChoice {
  const char *name;   // the panel's hint, the flag's word
  const char *glyph;  // the panel's caption, painted on the tube
};
const TShapeChoice kShapes[] = {
    {"点", "●"}, {"三角", "▲"}, {"一杠", "━"}, {"二杠", "〓"}, {"五星", "★"}, {"A", "A"},
    {"B", "B"},  {"D", "D"},    {"C", "C"},    {"E", "E"},     {"H", "H"},    {"L", "L"},
    {"N", "N"},  {"R", "R"},    {"X", "X"},    {"S", "S"},     {"Z", "Z"},
};
// Shapes 0 to 4 get font size 32; the letters from index 5 on get 24.
constexpr int kFirstLetter = 5;  // the letters use the smaller font
const QColor kShapeBackground(224, 224, 224);
constexpr int kShapesPerLine = 9;

QString Utf8(const char *text) { return QString::fromUtf8(text); }
}  // namespace

std::unique_ptr<TdlgNylonTubeFlagMaker> TdlgNylonTubeFlagMaker::CreateForSpec(
    const QString &twistSpec, const QString &tubeSpec, const QString &directionText,
    const QString &initialFlag) {
  return std::unique_ptr<TdlgNylonTubeFlagMaker>(
      new TdlgNylonTubeFlagMaker(twistSpec, tubeSpec, directionText, initialFlag));
}

std::unique_ptr<TdlgNylonTubeFlagMaker> TdlgNylonTubeFlagMaker::CreateForYarn(
    const TCoveredYarn *yarn) {
  // When the yarn's flag is 无, the flag of the latest yarn with the same full label that has a
  // flag is used. When there is no such yarn, 无 is passed on unchanged.
  QString initial = yarn->Flag();
  if (initial == kNoFlag)
    if (const TCoveredYarn *latest = TechCards().FindLatestSameFullLabelWithFlag(yarn))
      initial = latest->Flag();
  return CreateForSpec(yarn->TwistSpec(), yarn->TubeSpec(), yarn->DirectionText(), initial);
}

TdlgNylonTubeFlagMaker::TdlgNylonTubeFlagMaker(const QString &twistSpec, const QString &tubeSpec,
                                               const QString &directionText,
                                               const QString &initialFlag)
    : m_twistSpec(twistSpec), m_tubeSpec(tubeSpec), m_directionText(directionText) {
  BuildForm();
  // Every frame gets the size of the picture label, 192 by 192. UpdateExample scales the loaded
  // picture to that size.
  for (QImage &frame : m_frames) frame = QImage(imgExample->size(), QImage::Format_ARGB32);
  // The defaults: 白 and 点 in both patterns.
  for (Row row : {MainColour, MainShape, SecondColour, SecondShape}) {
    // From here on, each row has a selected panel, which FlagText and PaintGlyphs rely on.
    m_selected[row] = m_panels[row].first();
    m_selected[row]->SetSelected(true);
  }
  // An empty initial flag unticks the second pattern. Its toggled signal hides gb2nd and fills the
  // free flags, while UpdateExample still returns early.
  if (!initialFlag.isEmpty())
    SetFlagText(initialFlag);
  else
    chbAdd2ndPattern->setChecked(false);
  LoadGlyph(bbtOK, QStringLiteral("BTN_OK"));
  LoadGlyph(bbtCancel, QStringLiteral("BTN_CANCEL"));
  // Until this line UpdateExample returns at once; showEvent paints the first picture.
  m_initialising = false;
}

TdlgNylonTubeFlagMaker::~TdlgNylonTubeFlagMaker() = default;

// ---- form ----

QWidget *TdlgNylonTubeFlagMaker::BuildPanelRow(Row row, const char *name) {
  auto *panelRow = new QWidget;
  panelRow->setObjectName(QString::fromLatin1(name));
  auto *layout = new QGridLayout(panelRow);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  // Colour rows use kColours and shape rows use kShapes.
  const bool colours = row == MainColour || row == SecondColour;
  const int count = colours ? int(std::size(kColours)) : int(std::size(kShapes));
  for (int i = 0; i < count; ++i) {
    TPatternPanel *panel;
    if (colours) {
      const TColourChoice &c = kColours[i];
      panel = new TPatternPanel(Utf8(c.name), QString(), c.colour,
                                c.text.isValid() ? c.text : QColor(Qt::black), 16);
      panel->setVisible(c.offered);
      layout->addWidget(panel, 0, i);
    } else {
      const TShapeChoice &s = kShapes[i];
      panel = new TPatternPanel(Utf8(s.glyph), Utf8(s.name), kShapeBackground, Qt::black,
                                i < kFirstLetter ? 32 : 24);
      layout->addWidget(panel, i / kShapesPerLine, i % kShapesPerLine);
    }
    panel->setMinimumSize(44, 44);
    panel->setObjectName(QString::fromLatin1(name) + QString::number(i));
    // All panels share one slot, which finds the panel's row with RowOf.
    connect(panel, &TPatternPanel::clicked, this, &TdlgNylonTubeFlagMaker::PatternPanelClick);
    m_panels[row].append(panel);
  }
  return panelRow;
}

void TdlgNylonTubeFlagMaker::BuildForm() {
  setObjectName(QStringLiteral("dlgNylonTubeFlagMaker"));
  setWindowTitle(kTitle);
  setFont(ShopFont(font(), 16));
  resize(1088, 510);
  auto *columns = new QHBoxLayout(this);
  columns->setContentsMargins(8, 8, 8, 8);

  // Left: the example and the label's usage.
  auto *left = new QVBoxLayout;
  auto *Label1 = new QLabel(QStringLiteral("图案示例"));
  Label1->setObjectName(QStringLiteral("Label1"));
  left->addWidget(Label1);
  imgExample = new QLabel;
  imgExample->setObjectName(QStringLiteral("imgExample"));
  imgExample->setFixedSize(kPictureSize, kPictureSize);
  left->addWidget(imgExample, 0, Qt::AlignHCenter);
  lbFlagName = new QLabel(QStringLiteral("白点"));
  lbFlagName->setObjectName(QStringLiteral("lbFlagName"));
  lbFlagName->setAlignment(Qt::AlignCenter);
  lbFlagName->setStyleSheet(QStringLiteral("font: bold 19px \"楷体\";"));
  left->addWidget(lbFlagName);
  auto *gbxFlagUsage = new QGroupBox(QStringLiteral("标识使用情况"));
  gbxFlagUsage->setObjectName(QStringLiteral("gbxFlagUsage"));
  auto *usage = new QVBoxLayout(gbxFlagUsage);
  Label2 = new QLabel(QStringLiteral("标识未被使用"));
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setAlignment(Qt::AlignCenter);
  Label2->setStyleSheet(QStringLiteral("background: green; color: rgb(224, 255, 255);"));
  usage->addWidget(Label2);
  lbxFlagUsage = new QListWidget;
  lbxFlagUsage->setObjectName(QStringLiteral("lbxFlagUsage"));
  lbxFlagUsage->setStyleSheet(QStringLiteral("font: 16px \"微软雅黑 Light\";"));
  lbxFlagUsage->setMouseTracking(true);
  usage->addWidget(lbxFlagUsage);
  left->addWidget(gbxFlagUsage, 1);
  auto *Panel1 = new QWidget;
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedWidth(240);
  Panel1->setLayout(left);
  columns->addWidget(Panel1);

  // Middle: the two patterns and the buttons.
  auto *middle = new QVBoxLayout;
  auto *gbMain = new QGroupBox(QStringLiteral("主图案"));
  gbMain->setObjectName(QStringLiteral("gbMain"));
  auto *mainRows = new QVBoxLayout(gbMain);
  mainRows->addWidget(BuildPanelRow(MainColour, "pnMainColor"));
  mainRows->addWidget(BuildPanelRow(MainShape, "pnMainShape"));
  middle->addWidget(gbMain);
  chbAdd2ndPattern = new QCheckBox(QStringLiteral("附加第二图案"));
  chbAdd2ndPattern->setObjectName(QStringLiteral("chbAdd2ndPattern"));
  chbAdd2ndPattern->setStyleSheet(QStringLiteral("font-size: 21px;"));
  chbAdd2ndPattern->setChecked(true);
  middle->addWidget(chbAdd2ndPattern);
  gb2nd = new QGroupBox(QStringLiteral("第二图案"));
  gb2nd->setObjectName(QStringLiteral("gb2nd"));
  auto *secondRows = new QVBoxLayout(gb2nd);
  secondRows->addWidget(BuildPanelRow(SecondColour, "pn2ndColor"));
  secondRows->addWidget(BuildPanelRow(SecondShape, "pn2ndShape"));
  middle->addWidget(gb2nd);
  middle->addStretch();
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  bbtOK = new QPushButton(QStringLiteral("确定"));
  bbtOK->setObjectName(QStringLiteral("bbtOK"));
  bbtOK->setDefault(true);
  bbtCancel = new QPushButton(QStringLiteral("取消"));
  bbtCancel->setObjectName(QStringLiteral("bbtCancel"));
  buttons->addWidget(bbtOK);
  buttons->addWidget(bbtCancel);
  middle->addLayout(buttons);
  columns->addLayout(middle, 1);

  // Right: the flags still free on this tube spec.
  auto *GroupBox1 = new QGroupBox(QStringLiteral("未使用的标识"));
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setFixedWidth(185);
  auto *unused = new QVBoxLayout(GroupBox1);
  lbxUnusedFlag = new QListWidget;
  lbxUnusedFlag->setObjectName(QStringLiteral("lbxUnusedFlag"));
  lbxUnusedFlag->setStyleSheet(QStringLiteral("QListWidget { background: lime; }"));
  unused->addWidget(lbxUnusedFlag);
  columns->addWidget(GroupBox1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kTickMs);
  connect(Timer1, &QTimer::timeout, this, &TdlgNylonTubeFlagMaker::Timer1Timer);
  connect(chbAdd2ndPattern, &QCheckBox::toggled, this,
          &TdlgNylonTubeFlagMaker::chbAdd2ndPatternChange);
  connect(lbxUnusedFlag, &QListWidget::itemClicked, this,
          &TdlgNylonTubeFlagMaker::lbxUnusedFlagClick);
  connect(bbtOK, &QPushButton::clicked, this, &TdlgNylonTubeFlagMaker::bbtOKClick);
  connect(bbtCancel, &QPushButton::clicked, this, &TdlgNylonTubeFlagMaker::bbtCancelClick);
}

// The example is painted once the dialog is shown, because construction skipped it.
void TdlgNylonTubeFlagMaker::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  UpdateExample();
}

// ---- selection ----

TdlgNylonTubeFlagMaker::Row TdlgNylonTubeFlagMaker::RowOf(const TPatternPanel *panel) const {
  // A panel found in none of the four rows is treated as MainColour.
  for (Row row : {MainColour, MainShape, SecondColour, SecondShape})
    if (m_panels[row].contains(panel)) return row;
  return MainColour;
}

void TdlgNylonTubeFlagMaker::PatternPanelClick(TPatternPanel *panel) {
  // Clicking a panel that is already selected changes and refreshes nothing.
  if (!panel || panel->Selected()) return;
  const Row row = RowOf(panel);
  // Exactly one panel in the row stays selected.
  for (TPatternPanel *other : m_panels[row]) other->SetSelected(other == panel);
  m_selected[row] = panel;
  SelectUnusedLine();
  UpdateExample();
}

void TdlgNylonTubeFlagMaker::SelectUnusedLine() {
  // The free-flag line equal to the current flag text becomes current. With no such line, no line
  // is current.
  const QList<QListWidgetItem *> lines = lbxUnusedFlag->findItems(FlagText(), Qt::MatchExactly);
  lbxUnusedFlag->setCurrentItem(lines.isEmpty() ? nullptr : lines.first());
}

// Choosing 红 and 三角 gives "红三角". With a second pattern of 黄 and 点 it gives "红三角+黄点".
QString TdlgNylonTubeFlagMaker::FlagText() const {
  QString text = m_selected[MainColour]->Caption() + m_selected[MainShape]->Hint();
  if (chbAdd2ndPattern->isChecked())
    text += kPlus + m_selected[SecondColour]->Caption() + m_selected[SecondShape]->Hint();
  return text;
}

QString TdlgNylonTubeFlagMaker::FlagLabel() const {
  // The label joins the flag text with this dialog's tube spec.
  return TTechCard::FormatFlagLabel(FlagText(), m_tubeSpec);
}

// Matches the panels by prefix, row by row, stopping at the first row that
// has no match.
void TdlgNylonTubeFlagMaker::SetFlagText(const QString &flag) {
  // The text holds two patterns exactly when it contains "+".
  const bool two = flag.contains(kPlus);
  auto find = [&](Row row, const QString &prefix, bool whole) -> TPatternPanel * {
    for (TPatternPanel *panel : m_panels[row]) {
      const bool colour = row == MainColour || row == SecondColour;
      const QString text = prefix + (colour ? panel->Caption() : panel->Hint());
      // Only the last part must match the whole text; earlier parts match as a prefix. For
      // "红三角+黄点", 红 is matched as a prefix, then "红三角", then "红三角+黄", and finally "红三角+黄点" as the
      // whole text.
      if (whole ? flag == text : flag.startsWith(text)) return panel;
    }
    return nullptr;
  };
  QString prefix;
  if (TPatternPanel *colour = find(MainColour, prefix, false)) {
    PatternPanelClick(colour);
    prefix += colour->Caption();
    if (TPatternPanel *shape = find(MainShape, prefix, !two)) {
      PatternPanelClick(shape);
      if (two) {
        prefix += shape->Hint() + kPlus;
        if (TPatternPanel *colour2 = find(SecondColour, prefix, false)) {
          PatternPanelClick(colour2);
          prefix += colour2->Caption();
          if (TPatternPanel *shape2 = find(SecondShape, prefix, true)) PatternPanelClick(shape2);
        }
      }
    }
  }
  // The checkbox follows the text, even when some panels found no match.
  chbAdd2ndPattern->setChecked(two);
  for (TPatternPanel *panel : m_selected) PatternPanelClick(panel);
  m_rendered.reset();
}

void TdlgNylonTubeFlagMaker::chbAdd2ndPatternChange() {
  // gb2nd shows or hides with the checkbox, then the free flags and the example are refreshed for
  // the new number of patterns.
  gb2nd->setVisible(chbAdd2ndPattern->isChecked());
  FillUnusedFlags();
  UpdateExample();
}

// Colours outer, shapes inner; hidden panels give no candidates. The test
// counts stopped cards too: a flag they carry is not offered again.
void TdlgNylonTubeFlagMaker::FillUnusedFlags() {
  // Repainting is held off while the list is refilled line by line.
  lbxUnusedFlag->setUpdatesEnabled(false);
  lbxUnusedFlag->clear();
  const bool two = chbAdd2ndPattern->isChecked();
  // With the second pattern on, the candidates vary only the second pattern behind the current
  // main one: with main 红三角 they read "红三角+白点", "红三角+白三角", and so on. Without it, the main colour
  // and shape alone vary.
  const Row colourRow = two ? SecondColour : MainColour;
  const Row shapeRow = two ? SecondShape : MainShape;
  const QString head =
      two ? m_selected[MainColour]->Caption() + m_selected[MainShape]->Hint() + kPlus : QString();
  TTechCards &cards = TechCards();
  for (const TPatternPanel *colour : m_panels[colourRow]) {
    if (colour->isHidden()) continue;
    for (const TPatternPanel *shape : m_panels[shapeRow]) {
      if (shape->isHidden()) continue;
      const QString candidate = head + colour->Caption() + shape->Hint();
      if (!cards.FlagLabelUsed(candidate, m_tubeSpec)) lbxUnusedFlag->addItem(candidate);
    }
  }
  lbxUnusedFlag->setUpdatesEnabled(true);
}

void TdlgNylonTubeFlagMaker::lbxUnusedFlagClick() {
  // Clicking a free flag selects its panels as if that text had been passed in.
  if (QListWidgetItem *line = lbxUnusedFlag->currentItem()) SetFlagText(line->text());
}

// ---- picture ----

void TdlgNylonTubeFlagMaker::PaintGlyphs(QImage &frame) const {
  // The glyphs are drawn in the colour panel's background colour, centred vertically at 0.8 of the
  // height: 153 px in a 192 px frame.
  QPainter painter(&frame);
  const TPatternPanel *shape = m_selected[MainShape];
  const TPatternPanel *shape2 = m_selected[SecondShape];
  const int centreY = int(frame.height() * kGlyphCentre);
  auto draw = [&](const TPatternPanel *glyph, const TPatternPanel *colour, int left) {
    painter.setFont(glyph->font());
    painter.setPen(colour->Background());
    const QFontMetrics metrics(glyph->font());
    // Adding half of ascent minus descent places the glyph's visible height evenly around centreY.
    const int baseline = centreY + (metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(left, baseline, glyph->Caption());
  };
  const QFontMetrics mainMetrics(shape->font());
  const int mainWidth = mainMetrics.horizontalAdvance(shape->Caption());
  if (chbAdd2ndPattern->isChecked()) {
    // With two patterns, the main glyph ends at the middle of the frame and the second glyph
    // starts there.
    draw(shape, m_selected[MainColour], frame.width() / 2 - mainWidth);
    draw(shape2, m_selected[SecondColour], frame.width() / 2);
  } else {
    draw(shape, m_selected[MainColour], (frame.width() - mainWidth) / 2);
  }
}

void TdlgNylonTubeFlagMaker::UpdateExample() {
  if (m_initialising) return;
  // The timer stops while frame 0 is rebuilt, so no tick shows a half-painted frame.
  Timer1->stop();
  QImage picture = LoadGlyphPixmap(kTubeTop).toImage().convertToFormat(QImage::Format_ARGB32);
  m_frames[0] = picture.size() == m_frames[0].size() ? picture : picture.scaled(m_frames[0].size());
  m_rendered.reset();
  // Only frame 0 is marked as rendered, so every rotation is built again from the new picture.
  m_rendered.set(0);
  PaintGlyphs(m_frames[0]);
  // The current frame is rendered at once, so the animation goes on from where it was.
  if (m_frameIndex > 0) RenderFrame(m_frameIndex);
  Timer1->start();

  const QString label = FlagLabel();
  lbFlagName->setText(label);
  TStringList<TCoveredYarn *> yarns;
  TechCards().ListYarnsByFlagLabel(label, yarns);
  lbxFlagUsage->clear();
  lbxFlagUsage->addItems(yarns.Texts());
  // Each line's hint is the line itself (lines may be wider than the list);
  // off the lines there is none.
  for (int i = 0; i < lbxFlagUsage->count(); ++i)
    lbxFlagUsage->item(i)->setToolTip(lbxFlagUsage->item(i)->text());
  // Exactly one of the usage list and the "标识未被使用" label is shown.
  lbxFlagUsage->setVisible(lbxFlagUsage->count() > 0);
  Label2->setVisible(lbxFlagUsage->count() == 0);
}

void TdlgNylonTubeFlagMaker::RenderFrame(int k) {
  // Each frame is rotated from frame 0 once, and later calls reuse it until UpdateExample clears
  // the marks.
  if (m_rendered.test(size_t(k))) return;
  m_frames[size_t(k)] = RotatedTubeTop(m_frames[0], k);
  m_rendered.set(size_t(k));
}

void TdlgNylonTubeFlagMaker::Timer1Timer() {
  RenderFrame(m_frameIndex);
  imgExample->setPixmap(QPixmap::fromImage(m_frames[size_t(m_frameIndex)]));
  // The next frame is chosen from the direction text and rendered ahead, so the next tick only has
  // to show it.
  m_frameIndex = NextTubeTopFrame(m_frameIndex, m_directionText);
  RenderFrame(m_frameIndex);
}

// ---- buttons ----

void TdlgNylonTubeFlagMaker::bbtOKClick() {
  Timer1->stop();
  // A label that is used with another twist spec is refused. The animation restarts and the dialog
  // stays open.
  if (TechCards().FlagLabelUsedWithOtherSpec(FlagLabel(), m_twistSpec)) {
    ShowMessage(kConflictRefused);
    Timer1->start();
    return;
  }
  accept();
}

void TdlgNylonTubeFlagMaker::bbtCancelClick() {
  // The animation stops before the dialog closes.
  Timer1->stop();
  reject();
}
