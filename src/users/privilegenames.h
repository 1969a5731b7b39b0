#pragma once
// The privileges of the work modules, each a comma list as the module hands
// it to the registry (ModulePrivileges) and the user manager ticks it: the
// module's own privilege "<caption>." and one "<caption>.<action>" per
// action, or the caption alone for a module without actions. They live here,
// below the modules, so that korvane-cli's db-init can give a new site's
// first administrator every privilege without linking any widget.
#include <QString>
#include <QStringList>

inline const QString UserManagerPrivileges =
    QStringLiteral("用户管理.,用户管理.新建用户,用户管理.修改用户,用户管理.删除用户");
inline const QString NylonTubeFlagPrivileges =
    QStringLiteral("铝管标识.,铝管标识.创建铝管标识,铝管标识.修改铝管标识,铝管标识.修改停产状态");
inline const QString LTPlanPrivileges =
    QStringLiteral("络筒计划.,络筒计划.新建计划,络筒计划.修改计划,络筒计划.删除计划");
inline const QString TechCardsViewerPrivileges = QStringLiteral("工艺参数");

// Every privilege the user manager lists, in the order the modules register
// ("我的帐户" has none).
inline QString AllModulePrivileges() {
  return QStringList{UserManagerPrivileges, NylonTubeFlagPrivileges, LTPlanPrivileges,
                     TechCardsViewerPrivileges}
      .join(QLatin1Char(','));
}
