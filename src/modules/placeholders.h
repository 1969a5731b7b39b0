#pragma once
// Registration of the work modules whose screens are not built yet. Each
// registers its module class under its final name, caption, privileges and
// icon as a plain module frame (its work area reads "待实现"); the module's
// own folder replaces the function when the screen is built.
void registerLTPlanModule();  // "络筒计划", index 3
