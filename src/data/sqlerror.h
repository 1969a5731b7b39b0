#pragma once
// The data layer's exceptions. ESqlError carries the server's or client's
// native error code (1062 duplicate key, 2013 lost connection, ...);
// EDataError is a failure without an SQL code (unknown field, unbound
// parameter, wrong type) and is never answered by a rollback.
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
      : EKorvaneError(message), m_code(code), m_sqlState(sqlState) {}
  int Code() const { return m_code; }
  QString SqlState() const { return m_sqlState; }
  // 2013 lost during query, 2006 gone away (the next statement after a
  // server restart), 1927 connection killed by the server.
  // A loss after COMMIT was sent is not one of them (EResultUnknown).
  bool IsLostConnection() const {
    return !m_resultUnknown && (m_code == 2013 || m_code == 2006 || m_code == 1927);
  }
  bool ResultUnknown() const { return m_resultUnknown; }

 protected:
  bool m_resultUnknown = false;

 private:
  int m_code;
  QString m_sqlState;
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
