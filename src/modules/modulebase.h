#pragma once
// TfrmModuleBase: the frame every work module derives from. It shows a title
// bar with the module's caption and a close button above the module's work
// area. The registry (TAppModules) creates a frame the first time its button
// is pressed, parents it to the main window's work area, calls LoadData once
// and frees it when it is closed or at log-off; the main window owns it
// through the widget tree.
//
// A module class gives three class functions that the registry reads without
// an instance (see ModuleClassOf in appmodules.h):
//   static QString ModuleCaption();     button caption, title, privilege prefix
//   static QString ModulePrivileges();  comma list, its own privilege first
//   static QString ModuleIconName();    PNG resource of its button
// and may hide NeedsProductionData (true here: the machines and cards that
// the start-up load reads) with its own.
#include <QPointer>
#include <QWidget>
#include <memory>

class QFrame;
class TAppModules;
namespace Ui {
class frmModuleBase;
}

class TfrmModuleBase : public QWidget {
  Q_OBJECT
 public:
  TfrmModuleBase(const QString &caption, QWidget *parent = nullptr);
  ~TfrmModuleBase() override;

  QString Caption() const;  // the title text
  static bool NeedsProductionData() { return true; }
  bool Loaded() const { return m_loaded; }

  // Loads the images of the module's buttons. A virtual call from the base
  // constructor would not reach a descendant, so each descendant's
  // constructor calls its own override once its widgets exist; overrides
  // call the base.
  virtual void LoadButtonGlyphs();
  // Loads the module's data the first time it is shown; overrides do their
  // loading after calling the base (which sets Loaded).
  virtual void LoadData();
  // A card number swiped while this module is the active one.
  virtual void CardSwiped(const QString &cardNumber);

  // Tells the registry, then frees the frame once the current event handler
  // (the close button's click) and any operation waiting below it have
  // returned.
  void CloseModule();
  // Makes parent the frame's parent and fills it (following its size).
  void ShowIn(QWidget *parent);
  // Status-bar progress of the main window; keeps the GUI painting and
  // drops input made meanwhile.
  void ReportProgress(int position, int max);
  void SetBusy(bool on);
  // The nearest window among the frame's parents.
  QWidget *OwningForm() const;

 public slots:
  void sbtCloseModuleClick();

 protected:
  // The area below the title bar.
  QFrame *ModuleWorkArea() const;
  // Puts the module's own widgets into the work area in place of the
  // "not implemented" caption.
  void SetWorkAreaContent(QWidget *content);
  // Gives w the focus now and again once the registry has ended the busy
  // animation around LoadData (which disables every window, so a focus set
  // while loading is refused).
  void SetInitialFocus(QWidget *w);
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  friend class TAppModules;
  void FillParent();

  std::unique_ptr<Ui::frmModuleBase> ui;
  bool m_loaded = false;
  // Set by the registry that created the frame; null for a frame made
  // directly (it then reports its closing to nobody).
  TAppModules *m_registry = nullptr;
  int m_moduleIndex = -1;
  QPointer<QWidget> m_initialFocus;
};
