#pragma once
// The data layer's exceptions. ESqlError carries the server's or client's
// native error code (1062 duplicate key, 2013 lost connection, ...) and its
// text; a connection that failed or was lost says so in the program's words
// before that text (data/connectionerrors.h). EDataError is a failure
// without an SQL code (unknown field, unbound parameter, wrong type) and is
// never answered by a rollback.
#include <QString>
#include <stdexcept>

class EKorvaneError : public std::runtime_error {
 public:
  explicit EKorvaneError(const QString &message)
      : std::runtime_error(message.toStdString()), m_message(message) {}
  const QString &Message() const { return m_message; }

 private:
  QString m_message;
};

class ESqlError : public EKorvaneError {
 public:
  ESqlError(int code, const QString &message, const QString &sqlState = {})
      : EKorvaneError(message), m_code(code), m_sqlState(sqlState), m_nativeText(message) {}
  // message is what the user reads, nativeText the client's or server's own.
  ESqlError(int code, const QString &message, const QString &nativeText, const QString &sqlState,
            bool connecting)
      : EKorvaneError(message),
        m_connectFailed(connecting),
        m_code(code),
        m_sqlState(sqlState),
        m_nativeText(nativeText) {}
  int Code() const { return m_code; }
  QString SqlState() const { return m_sqlState; }
  const QString &NativeText() const { return m_nativeText; }
  // 2013 lost during query (also: no answer within the read time-out),
  // 2006 gone away (the next statement after a server restart), 1927
  // connection killed by the server. A loss after COMMIT was sent is not
  // one of them (EResultUnknown), nor a connect that failed (even with
  // 2013, a server silent at the handshake): a new link was tried already.
  bool IsLostConnection() const {
    return !m_resultUnknown && !m_connectFailed &&
           (m_code == 2013 || m_code == 2006 || m_code == 1927);
  }
  // Opening a link failed (refused, no answer in time, access denied, ...).
  bool ConnectFailed() const { return m_connectFailed; }
  bool ResultUnknown() const { return m_resultUnknown; }

 protected:
  bool m_resultUnknown = false;
  bool m_connectFailed = false;

 private:
  int m_code;
  QString m_sqlState;
  QString m_nativeText;
};

// The connection was lost after COMMIT had been sent: the server may have
// committed the unit or not. Nothing may run it again on its own; the caller
// tells the user to look before repeating it.
class EResultUnknown : public ESqlError {
 public:
  EResultUnknown(int code, const QString &message) : ESqlError(code, message) {
    m_resultUnknown = true;
  }
};

class EDataError : public EKorvaneError {
 public:
  using EKorvaneError::EKorvaneError;
};
