#pragma once
// TdlgNylonTubeFlagMaker: the modal dialog "选择铝管标识" in which the
// operator composes the nylon tube flag of one covered yarn: one pattern
// (a colour and a shape, 白点) or two joined by "+" (红三角+蓝A). It shows the
// tube top with the glyphs slowly turning in the yarn's winding direction,
// the label the flag gets on the yarn's tube spec, the yarns already using
// that label and the flags still unused on the tube spec. A flag whose
// label a running card uses for another nylon is refused.
//
// The caller shows it modally, reads FlagText after OK and frees it.
#include <QDialog>
#include <QImage>
#include <array>
#include <bitset>
#include <memory>

#include "ui/flags/tubetopframes.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;
class TCoveredYarn;
class TPatternPanel;

class TdlgNylonTubeFlagMaker : public QDialog {
  Q_OBJECT
 public:
  // The four rows of panels, in their order.
  enum Row { MainColour, MainShape, SecondColour, SecondShape };

  // initialFlag may be empty (the default selection, one pattern).
  static std::unique_ptr<TdlgNylonTubeFlagMaker> CreateForSpec(const QString &twistSpec,
                                                               const QString &tubeSpec,
                                                               const QString &directionText,
                                                               const QString &initialFlag);
  // The yarn's flag, or when it has none the flag of the latest yarn with
  // the same nylon on the same tube in the same direction.
  static std::unique_ptr<TdlgNylonTubeFlagMaker> CreateForYarn(const TCoveredYarn *yarn);
  ~TdlgNylonTubeFlagMaker() override;

  QString FlagText() const;
  // Selects the panels that spell flag; a flag that spells none (such as
  // "无") leaves the default selection.
  void SetFlagText(const QString &flag);

  TPatternPanel *Selected(Row row) const { return m_selected[row]; }
  // Every panel of a row, hidden ones included.
  const QList<TPatternPanel *> &Panels(Row row) const { return m_panels[row]; }
  int FrameIndex() const { return m_frameIndex; }
  const QImage &Frame(int k) const { return m_frames[size_t(k)]; }
  bool FrameRendered(int k) const { return m_rendered.test(size_t(k)); }

 public slots:
  void PatternPanelClick(TPatternPanel *panel);
  void chbAdd2ndPatternChange();
  void lbxUnusedFlagClick();
  void Timer1Timer();
  void bbtOKClick();
  void bbtCancelClick();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  TdlgNylonTubeFlagMaker(const QString &twistSpec, const QString &tubeSpec,
                         const QString &directionText, const QString &initialFlag);
  void BuildForm();
  QWidget *BuildPanelRow(Row row, const char *name);
  void SelectUnusedLine();
  void UpdateExample();
  void PaintGlyphs(QImage &frame) const;
  void RenderFrame(int k);
  void FillUnusedFlags();
  QString FlagLabel() const;
  Row RowOf(const TPatternPanel *panel) const;

  QString m_twistSpec, m_tubeSpec, m_directionText;
  std::array<QImage, kTubeTopFrames> m_frames;
  std::bitset<kTubeTopFrames> m_rendered;
  int m_frameIndex = 0;
  std::array<QList<TPatternPanel *>, 4> m_panels;
  std::array<TPatternPanel *, 4> m_selected{};
  bool m_initialising = true;

  QLabel *imgExample = nullptr;
  QLabel *lbFlagName = nullptr;
  QLabel *Label2 = nullptr;
  QListWidget *lbxFlagUsage = nullptr;
  QCheckBox *chbAdd2ndPattern = nullptr;
  QGroupBox *gb2nd = nullptr;
  QListWidget *lbxUnusedFlag = nullptr;
  QPushButton *bbtOK = nullptr;
  QPushButton *bbtCancel = nullptr;
  QTimer *Timer1 = nullptr;
};
