#pragma once
// TfrmTechCardsViewer: the read-only work module "工艺参数". Engineers and
// shift leaders look up a covered yarn's process parameters: a searchable
// list of the batch numbers of TechCards() on the left, and for the
// selected card its header fields, the tree of its parameter groups and a
// name/value table of the selected group's parameters, with a search of
// its own. Nothing is written anywhere.
//
// The list is a snapshot of (batch number, card id) taken when the module
// loads, at each refresh and whenever TechCards() announces a reload; the
// card shown is re-found by id from the selected line. GUI thread only (the
// start-up load has ended before any module opens).
#include <QStringList>
#include <memory>

#include "modules/modulebase.h"

class QItemSelection;
class QTreeWidgetItem;
class TParamLinesModel;
class TStringsSearcher;
class TSearcher;
class TTechCard;
class TTechCardListModel;
class TTechCards;
namespace Ui {
class frmTechCardsViewer;
}

class TfrmTechCardsViewer : public TfrmModuleBase {
  Q_OBJECT
 public:
  explicit TfrmTechCardsViewer(QWidget *parent = nullptr);
  // Over a given card list (tests and the bench); the program's is
  // TechCards(). The list must outlive the frame.
  TfrmTechCardsViewer(TTechCards &cards, QWidget *parent = nullptr);
  ~TfrmTechCardsViewer() override;

  static QString ModuleCaption();
  static QString ModulePrivileges();
  static QString ModuleIconName();

  void LoadButtonGlyphs() override;
  void LoadData() override;

  TTechCardListModel *CardListModel() const { return m_listModel; }
  TStringsSearcher *CardSearcher() const { return m_cardSearcher.get(); }
  TStringsSearcher *ParamSearcher() const { return m_paramSearcher.get(); }
  // The selected line (-1 for none) and its card (null for none).
  int SelectedRow() const;
  TTechCard *SelectedCard() const;

 public slots:
  // Reloads every card from the ERP and selects the same batch number
  // again; a failed load shows the list as it was kept, then the error
  // reaches the caller.
  void sbtRefreshTechCardsClick();
  void lbxTechCardsSelectionChange();
  void tvParamsSelectionChanged();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void SetUpWidgets();
  void CreateSearchers();
  // Empties the list, both searchers and the card fields.
  void ClearList();
  // Fills the list from the card list and selects the line of batchNum
  // (the first line when selectFirst and batchNum is not listed).
  void FillList(const QString &batchNum, bool selectFirst);
  void SelectRow(int row);
  void LoadCardsWithProgress();
  void OnCardsReloaded();
  void ShowCard(const TTechCard *card);
  void ShowGroupTree(const QString &batchNum, const QList<QStringView> &paramNames);
  void ShowParams(const QStringList &lines);
  void LocateSearchItem(TSearcher *searcher, int index);
  void vleResize();

  std::unique_ptr<Ui::frmTechCardsViewer> ui;
  TTechCards &m_cards;
  TTechCardListModel *m_listModel = nullptr;
  TParamLinesModel *m_paramModel = nullptr;
  std::unique_ptr<TStringsSearcher> m_cardSearcher;
  std::unique_ptr<TStringsSearcher> m_paramSearcher;
  int m_reloadListener = 0;
  bool m_refreshing = false;
};

void registerTechCardsViewerModule();
