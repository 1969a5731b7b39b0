#include "modules/appmodules.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QToolButton>

#include "core/format.h"
#include "core/messagebox.h"
#include "gui/busy.h"
#include "gui/glyph.h"
#include "gui/outermostloop.h"

namespace {
const QString kNotAModuleClass = QStringLiteral("<%s>不是合法的模块类型");
const QString kNotAuthorised = QStringLiteral("您未被授权使用");
const QString kButtonName = QStringLiteral("sbtModule%d");

// Turns the busy animation off however LoadData ends.
class TBusyScope {
 public:
  TBusyScope() { AppBusy(true); }
  ~TBusyScope() { AppBusy(false); }
  TBusyScope(const TBusyScope &) = delete;
  TBusyScope &operator=(const TBusyScope &) = delete;
};

// Index of the first stretch of a box layout (where the buttons below the
// top ones end), or the item count when there is none.
int FirstStretchIndex(const QBoxLayout *layout) {
  for (int i = 0; i < layout->count(); ++i) {
    if (layout->itemAt(i)->spacerItem()) return i;
  }
  return layout->count();
}
}  // namespace

QString TModuleClass::MainPrivilege() const {
  const qsizetype comma = privileges.indexOf(QLatin1Char(','));
  return comma < 1 ? privileges : privileges.left(comma);
}

TAppModules::TAppModules() = default;

TAppModules::~TAppModules() = default;

void TAppModules::RegisterModule(const TModuleClass &moduleClass) {
  const bool isModule = moduleClass.metaObject && moduleClass.create &&
                        moduleClass.metaObject->inherits(&TfrmModuleBase::staticMetaObject);
  if (!isModule) {
    ShowMessage(Format(kNotAModuleClass, {moduleClass.className}), MsgIcon::Error);
    return;
  }
  m_classes.append(moduleClass);
}

int TAppModules::IndexOfClass(const QString &className) const {
  for (int i = 0; i < m_classes.size(); ++i) {
    if (m_classes[i].className == className) return i;
  }
  return -1;
}

void TAppModules::BuildButtons(QWidget *panel, int buttonHeight, std::function<void(int)> onClick) {
  m_buttons.clear();
  // At most one module button is down; closing a module releases its
  // button, so all may be up (CheckButton).
  m_buttonGroup = new QButtonGroup(panel);
  m_buttonGroup->setExclusive(true);
  auto *box = qobject_cast<QBoxLayout *>(panel->layout());
  int insertAt = box ? FirstStretchIndex(box) : 0;
  for (int i = 0; i < m_classes.size(); ++i) {
    auto *button = new QToolButton(panel);
    button->setObjectName(Format(kButtonName, {i}));
    button->setText(m_classes[i].caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedHeight(buttonHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCheckable(true);
    button->setProperty("tag", i);
    button->setEnabled(false);
    LoadGlyph(button, m_classes[i].iconName);
    m_buttonGroup->addButton(button, i);
    connect(button, &QToolButton::clicked, this, [onClick, i] {
      if (onClick) onClick(i);
    });
    if (box)
      box->insertWidget(insertAt++, button);
    else
      button->setGeometry(0, i * buttonHeight + 5, panel->width(), buttonHeight);
    // A layout would show it only once the event loop runs again.
    button->show();
    m_buttons.append(button);
  }
}

QAbstractButton *TAppModules::ModuleButton(int index) const {
  return index >= 0 && index < m_buttons.size() ? m_buttons[index].data() : nullptr;
}

void TAppModules::CheckButton(int index, bool down) {
  QAbstractButton *button = ModuleButton(index);
  if (!button || button->isChecked() == down) return;
  // An exclusive group refuses to raise its only pressed button.
  if (m_buttonGroup) m_buttonGroup->setExclusive(false);
  button->setChecked(down);
  if (m_buttonGroup) m_buttonGroup->setExclusive(true);
}

TfrmModuleBase *TAppModules::ShowModuleClass(const QString &className) {
  const int index = IndexOfClass(className);
  return index < 0 ? nullptr : ShowModule(index);
}

TfrmModuleBase *TAppModules::ShowModule(int index) {
  Q_ASSERT(index >= 0 && index < m_classes.size());
  PruneDeadFrames();
  TfrmModuleBase *target = nullptr;
  for (const QPointer<TfrmModuleBase> &frame : std::as_const(m_openModules)) {
    if (frame->m_moduleIndex == index)
      target = frame;
    else
      frame->hide();
  }
  if (!target) {
    target = m_classes[index].create(m_workArea);
    target->m_registry = this;
    target->m_moduleIndex = index;
    m_openModules.append(target);
  }
  if (!target->isVisible() || target->parentWidget() != m_workArea) target->ShowIn(m_workArea);
  CheckButton(index, true);
  // Cards go to the frame on screen, also while it loads or after its
  // loading failed.
  SetActiveModule(target);
  // A frame whose loading failed loads again at the next press.
  if (!target->Loaded()) LoadFrame(target);
  return target;
}

void TAppModules::LoadFrame(TfrmModuleBase *frame) {
  {
    TBusyScope busy;
    QCoreApplication::processEvents();
    try {
      frame->LoadData();
    } catch (...) {
      // The base LoadData may already have run before the descendant failed.
      frame->m_loaded = false;
      throw;
    }
  }
  if (frame->m_initialFocus) frame->m_initialFocus->setFocus();
}

void TAppModules::UpdateButtons(const std::function<bool(const QString &)> &hasPrivilege) {
  for (int i = 0; i < m_classes.size(); ++i) {
    const QString privilege = m_classes[i].MainPrivilege();
    const bool allowed = privilege.isEmpty() || hasPrivilege(privilege);
    if (QAbstractButton *button = ModuleButton(i)) {
      button->setEnabled(allowed);
      button->setToolTip(allowed ? QString() : kNotAuthorised);
    }
  }
}

void TAppModules::DisableButtons() {
  for (const QPointer<QAbstractButton> &button : std::as_const(m_buttons)) {
    if (button) button->setEnabled(false);
  }
}

void TAppModules::CloseAll() {
  SetActiveModule(nullptr);
  QList<QPointer<TfrmModuleBase>> closed;
  while (!m_openModules.isEmpty()) {
    QPointer<TfrmModuleBase> frame = m_openModules.takeFirst();
    if (!frame) continue;
    CheckButton(frame->m_moduleIndex, false);
    frame->hide();
    closed.append(frame);
  }
  // A handler of one of them may still wait in a nested loop (log-off during
  // its message box): the frames go only once it has returned.
  RunAtOutermostLoop(this, [closed] {
    for (const QPointer<TfrmModuleBase> &frame : closed) delete frame.data();
  });
}

void TAppModules::ModuleClosed(TfrmModuleBase *frame) {
  {
    QMutexLocker locker(&m_lock);
    if (m_activeModule == frame) m_activeModule = nullptr;
  }
  CheckButton(frame->m_moduleIndex, false);
  m_openModules.removeAll(frame);
}

QList<TfrmModuleBase *> TAppModules::OpenModules() const {
  QList<TfrmModuleBase *> frames;
  for (const QPointer<TfrmModuleBase> &frame : m_openModules) {
    if (frame) frames.append(frame);
  }
  return frames;
}

QString TAppModules::AllPrivileges() const {
  QStringList lists;
  for (const TModuleClass &moduleClass : m_classes) lists.append(moduleClass.privileges);
  return lists.join(QLatin1Char(','));
}

TfrmModuleBase *TAppModules::ActiveModule() const {
  QMutexLocker locker(&m_lock);
  return m_activeModule;
}

void TAppModules::SetActiveModule(TfrmModuleBase *frame) {
  QMutexLocker locker(&m_lock);
  m_activeModule = frame;
}

void TAppModules::PassCardToActiveModule(const QString &cardNumber) {
  QMutexLocker locker(&m_lock);
  if (m_activeModule) m_activeModule->CardSwiped(cardNumber);
}

void TAppModules::PruneDeadFrames() {
  // Frames freed with their window (program end) leave null guards.
  m_openModules.removeAll(QPointer<TfrmModuleBase>());
}

TAppModules &AppModules() {
  static TAppModules instance;
  return instance;
}
