#pragma once
// TAppModules: the registry of work modules. The registration order is the
// button order and the module index. The registry builds one button per
// module into the main window's button column, enables them by privilege,
// creates a module's frame at the first press of its button, keeps it hidden
// while another module is shown and forgets it when it is closed. It knows
// the active module, to which the main window delivers card swipes (under
// the registry's lock). The program's one instance is AppModules(); tests
// may make their own.
//
// The registry does not own the frames (the work area's window does) nor the
// buttons (the button panel does); it keeps guarded pointers to both.
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <type_traits>

#include "modules/modulebase.h"

class QAbstractButton;
class QButtonGroup;

// A module class as the registry sees it: the class functions of the frame
// and a way to make one.
struct TModuleClass {
  QString className;
  const QMetaObject *metaObject = nullptr;
  QString caption;
  QString privileges;  // comma list, the module's own privilege first
  QString iconName;
  std::function<TfrmModuleBase *(QWidget *parent)> create;
  // The module works on the start-up load's machines and cards.
  bool needsProductionData = true;

  // The privilege needed to open the module: the text before the first
  // comma of the list (the whole list when it has none, or when the comma
  // comes first).
  QString MainPrivilege() const;
};

template <class T>
TModuleClass ModuleClassOf() {
  static_assert(std::is_base_of_v<TfrmModuleBase, T>, "a module class derives from TfrmModuleBase");
  return TModuleClass{QString::fromLatin1(T::staticMetaObject.className()),
                      &T::staticMetaObject,
                      T::ModuleCaption(),
                      T::ModulePrivileges(),
                      T::ModuleIconName(),
                      [](QWidget *parent) -> TfrmModuleBase * { return new T(parent); },
                      T::NeedsProductionData()};
}

class TAppModules : public QObject {
  Q_OBJECT
 public:
  TAppModules();
  ~TAppModules() override;

  // Appends a module class; a class that is not a module frame is refused
  // with a message box.
  void RegisterModule(const TModuleClass &moduleClass);
  template <class T>
  void RegisterModule() {
    RegisterModule(ModuleClassOf<T>());
  }
  const QList<TModuleClass> &ModuleClasses() const { return m_classes; }
  int IndexOfClass(const QString &className) const;  // -1 when not registered

  // The main window's work area, host of the frames; set before the first
  // module is shown.
  void SetWorkArea(QWidget *workArea) { m_workArea = workArea; }
  QWidget *WorkArea() const { return m_workArea; }

  // One disabled button per module class, named "sbtModule<i>", in the
  // panel below the buttons already at its top: when the panel has a box
  // layout they go before its first stretch, otherwise they are placed at
  // i * buttonHeight + 5. onClick receives the module index.
  void BuildButtons(QWidget *panel, int buttonHeight, std::function<void(int index)> onClick);
  QAbstractButton *ModuleButton(int index) const;

  // Shows the module's frame, creating it and loading its data when needed;
  // the frame becomes the active module. Errors of LoadData reach the
  // caller; the frame then stays shown with Loaded false.
  TfrmModuleBase *ShowModule(int index);
  TfrmModuleBase *ShowModuleClass(const QString &className);

  // Enables each button whose module needs no privilege or whose main
  // privilege the check grants; a refused button shows a hint. The users
  // library passes the session's privilege test (UpdateModuleButtons).
  void UpdateButtons(const std::function<bool(const QString &privilege)> &hasPrivilege);
  void DisableButtons();
  // Closes every open frame (log-off): at once they are hidden, their
  // buttons raised and no module is active; they are freed once no handler
  // of theirs can still be running (RunAtOutermostLoop).
  void CloseAll();
  // Called by a frame that is closing itself.
  void ModuleClosed(TfrmModuleBase *frame);
  QList<TfrmModuleBase *> OpenModules() const;

  // The privilege lists of all modules in index order, joined with ",".
  QString AllPrivileges() const;

  // The module shown last, or null. Reading it and calling into it happen
  // under the lock (a recursive one: a module may close itself from there).
  TfrmModuleBase *ActiveModule() const;
  QRecursiveMutex &Lock() const { return m_lock; }
  // Lock, hand the number to the active module (if any), unlock.
  void PassCardToActiveModule(const QString &cardNumber);

 private:
  void CheckButton(int index, bool down);
  void SetActiveModule(TfrmModuleBase *frame);
  void LoadFrame(TfrmModuleBase *frame);
  void PruneDeadFrames();

  QList<TModuleClass> m_classes;
  QList<QPointer<QAbstractButton>> m_buttons;
  QPointer<QButtonGroup> m_buttonGroup;
  QList<QPointer<TfrmModuleBase>> m_openModules;
  QPointer<QWidget> m_workArea;
  mutable QRecursiveMutex m_lock;
  QPointer<TfrmModuleBase> m_activeModule;
};

// The program's registry (created on first use).
TAppModules &AppModules();
