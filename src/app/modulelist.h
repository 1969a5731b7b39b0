#pragma once
// Registers the work modules in their fixed order (button order = module
// index): 我的帐户, 用户管理, 铝管标识, 络筒计划, 工艺参数. Call once, before the
// main window builds its buttons.
void RegisterAllModules();
