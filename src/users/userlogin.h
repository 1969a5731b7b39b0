#pragma once
// TdlgUserLogin: the login dialog, created for one login and freed after it.
// A user logs in by typing login name and password (OK) or by swiping a
// badge card (CardSwiped, routed here by the main window while the dialog is
// shown). It works on UserSession(): the dialog's result is Accepted when a
// user logged in, Rejected when it was cancelled (which means shutting the
// computer down when SetCancelIsShutdown(true)).
#include <QColor>
#include <QDialog>
#include <memory>

namespace Ui {
class dlgUserLogin;
}

class TdlgUserLogin : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgUserLogin(QWidget *parent = nullptr);
  ~TdlgUserLogin() override;

  void SetCancelIsShutdown(bool on);
  bool CancelIsShutdown() const { return m_cancelIsShutdown; }
  // Shows the prompt line in the colour; repaints at once while on screen.
  void ShowPrompt(const QString &text, const QColor &colour);
  // Card login: no password needed.
  void CardSwiped(const QString &cardNumber);
  // Checks the typed login name and password against UserSession(),
  // prompting for what is wrong; true when the user may log in.
  bool CheckLogin();

  static const QColor PromptGreen;
  static const QColor PromptRed;
  static const QColor PromptBlue;

 public slots:
  void bbtOKClick();
  void bbtCancelClick();
  void leLoginIDEditingDone();
  // Cancel button, Escape and closing the window all come here.
  void reject() override;

 protected:
  void showEvent(QShowEvent *event) override;
  void done(int result) override;

 private:
  void FormShow();
  void RememberLogin();
  void PauseOnSuccess();

  std::unique_ptr<Ui::dlgUserLogin> ui;
  bool m_cancelIsShutdown = false;
  bool m_shown = false;
  bool m_finished = false;
};
