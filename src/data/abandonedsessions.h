#pragma once
// Sessions of one database that the program gave up on: a statement it
// stopped waiting for (no answer within the read time-out, a lost link)
// keeps running on the server and keeps its transaction's locks, so work
// repeated on a new link would wait behind its own dead session. The next
// link of the database that connects ends them (KILL) before it does
// anything else. One list per TDbConnection, so per thread.
#include <QString>
#include <QtGlobal>
#include <vector>

typedef struct st_mysql MYSQL;

class TAbandonedSessions {
 public:
  // threadId: the server's id of the session; openedMs: when its link
  // connected (SteadyMs()).
  void Add(unsigned long threadId, qint64 openedMs);
  bool Empty() const { return m_sessions.empty(); }

  // Ends every listed session through mysql, a link that has just connected
  // to the same database. False when that link failed meanwhile (its error
  // is left in mysql); what was not ended yet stays listed. A session that
  // has ended by itself ("unknown thread") counts as ended.
  bool EndOn(MYSQL *mysql, const QString &componentName);

  // A monotonic clock in milliseconds.
  static qint64 SteadyMs();

 private:
  struct TSession {
    unsigned long threadId;
    qint64 openedMs;
  };
  std::vector<TSession> m_sessions;
};
