#pragma once
// Installs the QMessageBox-based handler behind ShowMessage() (the widget
// program calls this once at start; tests install a responder instead).
void InstallQtMessageBox();
