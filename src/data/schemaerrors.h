#pragma once
// Why a database upgrade did not run or stopped.
#include "data/sqlerror.h"

// Nothing was changed: the server is not one the files can run on, a
// recorded file's text changed, or another upgrade holds the database.
class ESchemaRefused : public EKorvaneError {
 public:
  using EKorvaneError::EKorvaneError;
};

// A statement of a file failed; the files before it stay applied and
// recorded, and the failed one runs again from its start next time.
class ESchemaFileFailed : public EKorvaneError {
 public:
  ESchemaFileFailed(const QString &message, const QString &fileName)
      : EKorvaneError(message), m_fileName(fileName) {}
  const QString &FileName() const { return m_fileName; }

 private:
  QString m_fileName;
};
